#include "dxtrade/push/frame_parts.hpp"

#include <cstddef>
#include <optional>

#include "text/utf8.hpp"

namespace quorvane {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

struct LengthPrefix {
  std::size_t units;  // the announced length, in UTF-16 code units
  std::size_t size;   // bytes of the digits and the "|"
};

// The length prefix at the start of `text` when one stands there and
// announces at most `limit` units; stopping there also keeps the number from
// overflowing.
std::optional<LengthPrefix> length_prefix(std::string_view text, std::size_t limit) {
  std::size_t digits_end = 0;
  while (digits_end < text.size() && is_digit(text[digits_end])) {
    ++digits_end;
  }
  if (digits_end == 0 || digits_end == text.size() || text[digits_end] != '|') {
    return std::nullopt;
  }
  std::size_t units = 0;
  for (std::size_t i = 0; i < digits_end; ++i) {
    units = units * 10 + static_cast<std::size_t>(text[i] - '0');
    if (units > limit) {
      return std::nullopt;
    }
  }
  return LengthPrefix{units, digits_end + 1};
}

struct PrefixedMessage {
  std::string_view text;
  std::size_t end;  // frame position right after the message
};

// The message announced by a length prefix at `pos`, when one stands there and
// its announced length fits the rest of the frame exactly on a character
// boundary.
std::optional<PrefixedMessage> prefixed_message(std::string_view frame, std::size_t pos) {
  const std::string_view rest = frame.substr(pos);
  // Every UTF-16 unit takes at least one byte, so a length beyond the bytes
  // left overruns.
  const auto prefix = length_prefix(rest, rest.size());
  if (!prefix || prefix->units > rest.size() - prefix->size) {
    return std::nullopt;
  }
  const std::size_t start = pos + prefix->size;
  const std::optional<std::size_t> size = utf16_prefix_size(frame.substr(start), prefix->units);
  if (!size) {
    return std::nullopt;
  }
  return PrefixedMessage{frame.substr(start, *size), start + *size};
}

bool looks_like_json(std::string_view message) {
  const std::size_t first = message.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (message[first] == '{' || message[first] == '[');
}

// Appends the text from `pos` up to the next "|" (or the end) as a part and
// returns the position after that "|" (past the end when there was none).
std::size_t take_part(std::string_view text, std::size_t pos,
                      std::vector<std::string_view>& parts) {
  const std::size_t bar = text.find('|', pos);
  const std::size_t end = bar == std::string_view::npos ? text.size() : bar;
  parts.push_back(text.substr(pos, end - pos));
  return end + 1;
}

void append_split_at_bars(std::string_view text, std::vector<std::string_view>& parts) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    pos = take_part(text, pos, parts);
  }
}

}  // namespace

std::size_t announced_frame_size(std::string_view first_fragment, std::size_t limit) {
  const auto prefix = length_prefix(first_fragment, limit);
  return prefix && prefix->size + prefix->units <= limit ? prefix->size + prefix->units : 0;
}

std::vector<std::string_view> cut_push_frame(std::string_view frame) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos < frame.size()) {
    if (const auto message = prefixed_message(frame, pos)) {
      if (looks_like_json(message->text)) {
        parts.push_back(message->text);
      } else {
        append_split_at_bars(message->text, parts);
      }
      pos = message->end;
      continue;
    }
    pos = take_part(frame, pos, parts);
  }
  return parts;
}

}  // namespace quorvane
