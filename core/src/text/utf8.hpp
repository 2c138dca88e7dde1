#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

bool is_valid_utf8(std::string_view text);

// Length of the valid UTF-8 sequence that starts at text[pos], or 0 when the
// bytes there do not form one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// The text with every invalid byte sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The first max_chars characters (Unicode scalar values) of the text, made
// valid UTF-8 first, so a cut never splits a character.
std::string utf8_prefix(std::string_view text, std::size_t max_chars);

// The text's characters as code points (invalid bytes as U+FFFD), and back.
std::u32string utf8_code_points(std::string_view text);
std::string utf8_from_code_points(std::u32string_view code_points);
// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The number of UTF-16 code units the UTF-8 text takes (invalid bytes count
// as one replacement character each).
std::size_t utf16_length(std::string_view text);

// The number of bytes at the start of the text that take exactly `units`
// UTF-16 code units (counted as utf16_length counts them); nothing when the
// text is shorter or the boundary falls inside a surrogate pair.
std::optional<std::size_t> utf16_prefix_size(std::string_view text, std::size_t units);

}  // namespace quorvane
