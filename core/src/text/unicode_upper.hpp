#pragma once

namespace quorvane {

// The simple upper-case mapping of a code point beyond ASCII, from the
// system's Unicode tables (one file per platform); the code point itself
// where the system knows none.
char32_t unicode_upper(char32_t c);

}  // namespace quorvane
