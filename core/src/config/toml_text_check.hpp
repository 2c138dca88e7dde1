#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A character the TOML reader must not be handed, and where it stands
// (line and column counted from 1, columns in characters).
struct UnsafeTomlCharacter {
  std::string problem;
  std::size_t line = 0;
  std::size_t column = 0;
};

// The TOML library we build on (toml++ 3.3) reaches undefined behaviour
// when it tests some characters outside ASCII for white space, which it
// does outside strings and comments and after a backslash in a multi-line
// basic string (the next character, or the first past the blanks and line
// breaks that follow it). This finds the first character beyond ASCII at
// such a place, so the reader can refuse the text first. TOML allows none
// outside strings and comments anyway; after the backslash an escape
// (\uXXXX) says the same. A UTF-8 byte order mark at the start is skipped,
// as the library skips it.
std::optional<UnsafeTomlCharacter> find_unsafe_toml_character(std::string_view text);

}  // namespace quorvane
