/*
 * Keeps terminal bytes that are not yet decided in pending_ and cuts them from the front into
 * chords. decode asks next_step for one key after another; next_step tells escape sequences from
 * plain bytes and answers with a chord and a byte count, where a count of zero means more bytes
 * are needed. feed lets such a front wait, while flush, once the delay is over, may read a waiting
 * ESC as a key of its own. The caller has to call flush at the time deadline gives, or a lone ESC
 * stays pending until more bytes come.
 */
#include "keys/key_decoder.hpp"

#include <cstddef>

namespace quorvane::tui {

namespace {

constexpr char kEsc = '\x1b';

// A chord read from the front of the bytes, and how many it took; zero
// bytes taken when the front may still grow into a longer sequence.
struct Step {
  // Empty with taken above zero when bytes were read but make no key; decode then skips them.
  std::optional<Chord> chord;
  std::size_t taken = 0;
};

// Overwrites all three flags. Parameter 5 gives bits 4, Ctrl alone; parameter 4 gives bits 3,
// Shift and Alt. A missing parameter comes in as 0 and, like 1, sets none.
Chord with_modifiers(Chord chord, int parameter) {
  // xterm: the parameter is 1 + (Shift 1, Alt 2, Ctrl 4).
  const int bits = parameter > 1 ? parameter - 1 : 0;
  chord.shift = (bits & 1) != 0;
  chord.alt = (bits & 2) != 0;
  chord.ctrl = (bits & 4) != 0;
  return chord;
}

// Home and End have two numbers each because terminals differ. The function keys skip 16 and 22,
// so no single subtraction could map them.
std::optional<NamedKey> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return NamedKey::Home;
    case 2:
      return NamedKey::Insert;
    case 3:
      return NamedKey::Delete;
    case 4:
    case 8:
      return NamedKey::End;
    case 5:
      return NamedKey::PageUp;
    case 6:
      return NamedKey::PageDown;
    case 11:
      return NamedKey::F1;
    case 12:
      return NamedKey::F2;
    case 13:
      return NamedKey::F3;
    case 14:
      return NamedKey::F4;
    case 15:
      return NamedKey::F5;
    case 17:
      return NamedKey::F6;
    case 18:
      return NamedKey::F7;
    case 19:
      return NamedKey::F8;
    case 20:
      return NamedKey::F9;
    case 21:
      return NamedKey::F10;
    case 23:
      return NamedKey::F11;
    case 24:
      return NamedKey::F12;
    default:
      return std::nullopt;
  }
}

std::optional<NamedKey> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'H':
      return NamedKey::Home;
    case 'F':
      return NamedKey::End;
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    case 'Z':
      return NamedKey::BackTab;
    default:
      return std::nullopt;
  }
}

// ESC [ parameters final, or ESC O final; `start` is past the introducer.
Step control_sequence(std::string_view bytes, std::size_t start, bool ss3) {
  // Starts with one 0 so that back() exists before the first digit: ESC [ A ends as {0}, ESC [ 3 ;
  // 5 ~ as {3, 5}, which is Ctrl+Delete.
  std::vector<int> parameters{0};
  for (std::size_t i = start; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      parameters.back() = parameters.back() * 10 + (c - '0');
      // Stops a long run of digits well before the int could overflow.
      if (parameters.back() > 1000) {
        return {std::nullopt, i + 1};
      }
      continue;
    }
    if (c == ';') {
      parameters.push_back(0);
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x40 || static_cast<unsigned char>(c) > 0x7e) {
      // Not a sequence we know: drop what was read.
      return {std::nullopt, i + 1};
    }
    // Modifiers are the second parameter, also for the letter keys, whose first is not looked at:
    // ESC [ 1 ; 5 C is Ctrl+Right.
    const int modifier = parameters.size() > 1 ? parameters[1] : 0;
    std::optional<NamedKey> key = c == '~' && !ss3 ? tilde_key(parameters[0]) : letter_key(c);
    if (!key || (ss3 && c == 'Z')) {
      return {std::nullopt, i + 1};
    }
    Chord chord = with_modifiers(named_chord(*key), modifier);
    // BackTab already means Shift+Tab, so the flag is cleared and ESC [ Z and ESC [ 1 ; 2 Z give
    // equal chords.
    if (*key == NamedKey::BackTab) {
      chord.shift = false;
    }
    return {chord, i + 1};
  }
  // No final byte yet: zero taken tells the caller to wait.
  return {};
}

std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) {
    return 4;
  }
  if (lead >= 0xE0) {
    return 3;
  }
  if (lead >= 0xC0) {
    return 2;
  }
  return 1;
}

// One key without ESC in front: a character or a control byte.
Step plain_key(std::string_view bytes, std::size_t at) {
  const auto byte = static_cast<unsigned char>(bytes[at]);
  // These bytes are also Ctrl+I, Ctrl+M, Ctrl+J and Ctrl+H, so they must be picked out before the
  // Ctrl range below.
  switch (byte) {
    case '\t':
      return {named_chord(NamedKey::Tab), 1};
    case '\r':
    case '\n':
      return {named_chord(NamedKey::Enter), 1};
    case 0x7f:
    case 0x08:
      return {named_chord(NamedKey::Backspace), 1};
    case 0x00:
      return {Chord{NamedKey::None, '@', true, false, false}, 1};
    default:
      break;
  }
  // 0x0b gives 'a' + 11 - 1, which is Ctrl+K.
  if (byte < 0x1b) {
    return {ctrl_chord(static_cast<char>('a' + byte - 1)), 1};
  }
  // 0x1d + 0x40 is 0x5d, Ctrl+]. ESC is left out of both ranges because next_step deals with it
  // first.
  if (byte > 0x1b && byte < 0x20) {
    return {Chord{NamedKey::None, static_cast<char32_t>(byte + 0x40), true, false, false}, 1};
  }
  if (byte < 0x80) {
    return {character_chord(byte), 1};
  }
  const std::size_t length = utf8_length(byte);
  if (length == 1) {
    return {std::nullopt, 1};  // a stray continuation byte
  }
  if (bytes.size() - at < length) {
    return {};
  }
  // The mask keeps the lead byte's payload, 0x0F for three bytes. E2 82 AC starts as 0x02, becomes
  // 0x82 and then 0x20AC, the euro sign.
  char32_t value = byte & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) {
      // Takes only the bytes before the one that does not fit, so that one is read afresh as the
      // start of the next key.
      return {std::nullopt, i};
    }
    value = (value << 6) | (next & 0x3F);
  }
  return {character_chord(value), length};
}

// Needs at least one byte. at_end says that the delay is over and no more bytes will complete the
// front.
Step next_step(std::string_view bytes, bool at_end) {
  if (bytes[0] != kEsc) {
    return plain_key(bytes, 0);
  }
  if (bytes.size() == 1) {
    return at_end ? Step{named_chord(NamedKey::Escape), 1} : Step{};
  }
  if (bytes[1] == '[' || bytes[1] == 'O') {
    Step step = control_sequence(bytes, 2, bytes[1] == 'O');
    if (step.taken == 0 && at_end) {
      // ESC [ alone, then nothing: Alt+[ (or Alt+O).
      Chord chord = character_chord(static_cast<unsigned char>(bytes[1]));
      chord.alt = true;
      return {chord, 2};
    }
    return step;
  }
  // Only the first ESC is taken; the second may still begin a sequence or an Alt chord.
  if (bytes[1] == kEsc) {
    return {named_chord(NamedKey::Escape), 1};
  }
  Step step = plain_key(bytes.substr(1), 0);
  if (step.taken == 0) {
    return at_end ? Step{named_chord(NamedKey::Escape), 1} : Step{};
  }
  if (step.chord) {
    step.chord->alt = true;
  }
  // plain_key did not see the ESC in front, so it is counted here.
  step.taken += 1;
  return step;
}

}  // namespace

std::vector<Chord> KeyDecoder::decode(bool at_end) {
  std::vector<Chord> chords;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const Step step = next_step(rest, at_end);
    if (step.taken == 0) {
      break;
    }
    if (step.chord) {
      chords.push_back(*step.chord);
    }
    rest.remove_prefix(step.taken);
  }
  // rest points into pending_, so it is copied into a string of its own before pending_ is
  // replaced.
  pending_ = std::string(rest);
  return chords;
}

std::vector<Chord> KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  // What waited past the delay is complete before these bytes join it.
  std::vector<Chord> chords = flush(now);
  if (pending_.empty()) {
    pending_since_ = now;
  }
  pending_ += bytes;
  // An unchanged size means nothing was decoded, so the first waiting byte keeps its time: ESC at
  // 0 ms and [ at 10 ms are still due at 25 ms.
  const std::size_t kept = pending_.size();
  std::vector<Chord> decoded = decode(false);
  if (pending_.size() != kept) {
    pending_since_ = now;  // what still waits came with these bytes
  }
  chords.insert(chords.end(), decoded.begin(), decoded.end());
  return chords;
}

std::vector<Chord> KeyDecoder::flush(Clock::time_point now) {
  // Matches deadline: a call at exactly that time already decodes.
  if (pending_.empty() || now - pending_since_ < kEscapeDelay) {
    return {};
  }
  return decode(true);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (pending_.empty()) {
    return std::nullopt;
  }
  return pending_since_ + kEscapeDelay;
}

}  // namespace quorvane::tui
