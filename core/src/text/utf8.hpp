#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

bool is_valid_utf8(std::string_view text);

// The text with every invalid byte sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The first max_chars characters (Unicode scalar values) of the text, made
// valid UTF-8 first, so a cut never splits a character.
std::string utf8_prefix(std::string_view text, std::size_t max_chars);

// The number of UTF-16 code units the UTF-8 text takes (invalid bytes count
// as one replacement character each).
std::size_t utf16_length(std::string_view text);

}  // namespace quorvane
