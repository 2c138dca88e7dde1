/*
 * Reads JSON in place by moving one position forward through a text it does not own; the views it
 * returns point into that text. The readers look at the next character through peek, which skips
 * white space, and pass on to the string, number, literal or container reader. The number and
 * literal readers start at the position itself, so peek must have run before them. Containers
 * recurse through value or skip_value while enter and leave keep the depth. A read that fails
 * midway leaves the position where it stopped, so the caller has to start over.
 */
#include "models/json_cursor.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "models/strict_json.hpp"  // kMaxJsonDepth
#include "text/utf8.hpp"

namespace quorvane {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters that matter when stepping over a value: quotes, brackets,
// commas and white space. Runs of the others (numbers, literals, colons)
// are stepped over whole.
constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> structural{};
  for (const char c : std::string_view("\"{}[], \t\n\r")) {
    structural[static_cast<unsigned char>(c)] = true;
  }
  return structural;
}();

bool is_structural(char c) {
  // A plain char may be negative for bytes from 0x80 up; the cast keeps the index within 0 to 255.
  return kStructural[static_cast<unsigned char>(c)];
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ObjectKeys::add(std::string_view key) {
  // The 65th key is turned away like a repeated one, which bounds the linear search below. The
  // stored keys are views, so the text they point into must outlive this object.
  if (count_ == keys_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < count_; ++i) {
    if (std::string_view(keys_[i].data, keys_[i].size) == key) {
      return false;
    }
  }
  keys_[count_++] = {key.data(), key.size()};
  return true;
}

char JsonCursor::peek() {
  while (pos_ < text_.size() && is_space(text_[pos_])) {
    ++pos_;
  }
  // A NUL byte inside the text gives the same result as the end, so at_end also compares the
  // position and take refuses '\0'.
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool JsonCursor::take(char c) {
  if (peek() != c || c == '\0') {
    return false;
  }
  ++pos_;
  return true;
}

bool JsonCursor::enter(char bracket) {
  // The depth is tested first, so at the limit the bracket is not taken.
  if (depth_ >= kMaxJsonDepth || !take(bracket)) {
    return false;
  }
  ++depth_;
  return true;
}

bool JsonCursor::leave(char bracket) {
  // Nothing here compares the bracket with the one given to enter; the caller has to pass the
  // matching one.
  if (!take(bracket)) {
    return false;
  }
  --depth_;
  return true;
}

bool JsonCursor::at_end() {
  return peek() == '\0' && pos_ == text_.size();
}

std::optional<std::string_view> JsonCursor::string_text(Escapes escapes) {
  if (!take('"')) {
    return std::nullopt;
  }
  const std::size_t start = pos_;
  bool ascii = true;
  for (; pos_ < text_.size(); ++pos_) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      const std::string_view content = text_.substr(start, pos_ - start);
      ++pos_;
      // Text that is all ASCII is valid UTF-8 by itself, so the check runs only after a byte of
      // 0x80 or more was seen.
      if (!ascii && !is_valid_utf8(content)) {
        return std::nullopt;
      }
      return content;
    }
    // JSON allows control characters in a string only as escapes.
    if (c < 0x20) {
      return std::nullopt;
    }
    if (c == '\\') {
      // \u escapes (and their surrogate pairs) are left to the strict parser.
      ++pos_;
      // The position is now on the character after the backslash and the loop steps past it, so an
      // escaped quote does not end the string.
      if (escapes == Escapes::Refused || pos_ >= text_.size() ||
          std::string_view("\"\\/bfnrt").find(text_[pos_]) == std::string_view::npos) {
        return std::nullopt;
      }
    }
    ascii = ascii && c < 0x80;
  }
  return std::nullopt;
}

std::optional<std::string_view> JsonCursor::key() {
  auto name = string_text(Escapes::Refused);
  if (!name || !take(':')) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string_view> JsonCursor::plain_string() {
  return string_text(Escapes::Refused);
}

bool JsonCursor::null() {
  return peek() == 'n' && literal(nullptr);
}

bool JsonCursor::string_value(nlohmann::json& out) {
  const auto content = string_text(Escapes::Refused);
  if (!content) {
    return false;
  }
  out = std::string(*content);
  return true;
}

// JSON's number grammar, converted as the strict parser converts: integers
// to signed (negative) or unsigned 64 bits and, past their range, to a float;
// a fraction or exponent makes a float.
bool JsonCursor::number(nlohmann::json* out) {
  const std::size_t start = pos_;
  const bool negative = pos_ < text_.size() && text_[pos_] == '-';
  if (negative) {
    ++pos_;
  }
  const auto digits = [&] {
    const std::size_t first = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      ++pos_;
    }
    return pos_ - first;
  };
  // A leading zero stands alone: of 012 only the 0 is read, and inside a container the 12 left
  // over fails the take of a comma or closing bracket.
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
  } else if (digits() == 0) {
    return false;
  }
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (digits() == 0) {
      return false;
    }
    is_float = true;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      ++pos_;
    }
    if (digits() == 0) {
      return false;
    }
    is_float = true;
  }
  if (out == nullptr) {
    return true;
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  // An integer too large for its 64-bit type falls through to the double below:
  // 18446744073709551615 still fits the unsigned type, 18446744073709551616 becomes a float.
  if (!is_float) {
    if (negative) {
      std::int64_t value = 0;
      if (const auto [end, ec] = std::from_chars(first, last, value); ec == std::errc()) {
        *out = value;
        return end == last;
      }
    } else {
      std::uint64_t value = 0;
      if (const auto [end, ec] = std::from_chars(first, last, value); ec == std::errc()) {
        *out = value;
        return end == last;
      }
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) {
    return false;  // out of a double's range: left to the strict parser
  }
  *out = value;
  return true;
}

bool JsonCursor::literal(nlohmann::json* out) {
  constexpr std::array<std::string_view, 3> kWords = {"true", "false", "null"};
  const std::string_view rest = text_.substr(pos_);
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    // Only the word itself is compared. In [nullx] the x is left over and then fails the take of a
    // comma or closing bracket.
    if (rest.substr(0, kWords[i].size()) == kWords[i]) {
      pos_ += kWords[i].size();
      if (out != nullptr) {
        *out = i == 2 ? nlohmann::json() : nlohmann::json(i == 0);
      }
      return true;
    }
  }
  return false;
}

bool JsonCursor::value(nlohmann::json& out) {
  const char next = peek();
  if (next == '"') {
    return string_value(out);
  }
  if (next == '-' || is_digit(next)) {
    return number(&out);
  }
  if (next == '{' || next == '[') {
    return container(out, next);
  }
  // The end of the text and a stray bracket land here too and match no word, which is how [1,]
  // fails after its comma.
  return literal(&out);
}

// Built member by member as the strict parser builds it; a repeated key
// fails where it would.
bool JsonCursor::container(nlohmann::json& out, char open) {
  const char close = open == '{' ? '}' : ']';
  if (!enter(open)) {
    return false;
  }
  out = open == '{' ? nlohmann::json::object() : nlohmann::json::array();
  // An empty container has to be settled here, because the loop below demands an element straight
  // away.
  if (leave(close)) {
    return true;
  }
  do {
    if (open == '[') {
      // The new element is filled in place. Nested reads grow only that element, not this array,
      // so the reference stays valid.
      if (!value(out.get_ref<nlohmann::json::array_t&>().emplace_back())) {
        return false;
      }
      // In a do-while loop, continue goes to the condition, so the comma is still taken.
      continue;
    }
    const auto name = key();
    if (!name) {
      return false;
    }
    auto [member, inserted] =
        out.get_ref<nlohmann::json::object_t&>().try_emplace(std::string(*name));
    if (!inserted || !value(member->second)) {
      return false;
    }
  } while (take(','));
  return leave(close);
}

bool JsonCursor::skip_container(char open) {
  const char close = open == '{' ? '}' : ']';
  if (!enter(open)) {
    return false;
  }
  if (leave(close)) {
    return true;
  }
  // Each object has its own set, so a key may appear again in a nested object. For an array it
  // stays unused.
  ObjectKeys keys;
  do {
    if (open == '{') {
      const auto name = key();
      if (!name || !keys.add(*name)) {
        return false;
      }
    }
    if (!skip_value()) {
      return false;
    }
  } while (take(','));
  return leave(close);
}

bool JsonCursor::skip_value() {
  const char next = peek();
  if (next == '"') {
    // The text is not handed out as a value here, so simple escapes may pass, while string_value
    // has to refuse them.
    return string_text(Escapes::Checked).has_value();
  }
  if (next == '-' || is_digit(next)) {
    return number(nullptr);
  }
  if (next == '{' || next == '[') {
    return skip_container(next);
  }
  return literal(nullptr);
}

// Counts open brackets instead of recursing, so depth_ is neither checked nor changed, and the
// kinds of brackets are not matched with each other. Only commas directly inside the outer bracket
// count: [1,[2,3],4] has two at level 1 and one at level 2, which gives 3 elements. An array
// holding only white space keeps the empty flag and gives 0.
std::optional<std::string_view> JsonCursor::value_extent(std::size_t* elements) {
  const char next = peek();
  const std::size_t start = pos_;
  std::size_t commas = 0;
  bool empty = true;
  int open = 0;
  for (; pos_ < text_.size(); ++pos_) {
    const char c = text_[pos_];
    if (!is_structural(c)) {
      // Anything but white space directly inside the outer bracket means the container is not
      // empty.
      empty = empty && open != 1;
      while (pos_ + 1 < text_.size() && !is_structural(text_[pos_ + 1])) {
        ++pos_;
      }
    } else if (c == '"') {
      // To the closing quote: the next one not behind an odd run of backslashes.
      for (;;) {
        const void* quote = std::memchr(text_.data() + pos_ + 1, '"', text_.size() - pos_ - 1);
        if (quote == nullptr) {
          return std::nullopt;
        }
        pos_ = static_cast<std::size_t>(static_cast<const char*>(quote) - text_.data());
        std::size_t backslashes = 0;
        // The walk back ends at the opening quote, or at the escaped quote found in the round
        // before. Two backslashes before a quote are one escaped backslash, so the quote closes
        // the string; with one or three the quote itself is escaped.
        while (text_[pos_ - 1 - backslashes] == '\\') {
          ++backslashes;
        }
        if (backslashes % 2 == 0) {
          break;
        }
      }
      empty = empty && open != 1;
      if (open == 0) {
        ++pos_;
        break;
      }
    } else if (c == '{' || c == '[') {
      empty = empty && open != 1;
      ++open;
    } else if (c == '}' || c == ']') {
      if (open == 0) {
        break;  // the end of the enclosing container
      }
      if (--open == 0) {
        ++pos_;
        break;
      }
    } else if (open == 0 && (c == ',' || is_space(c))) {
      break;
    } else if (open == 1 && c == ',') {
      ++commas;
    }
  }
  // Fails when the text ends inside a container, and when no value stands here: at the end of the
  // text, or right before a comma or closing bracket.
  if (open != 0 || pos_ == start || next == '\0') {
    return std::nullopt;
  }
  if (elements != nullptr) {
    *elements = empty ? 0 : commas + 1;
  }
  return text_.substr(start, pos_ - start);
}

}  // namespace quorvane
