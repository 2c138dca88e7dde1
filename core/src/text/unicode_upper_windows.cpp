/*
 * Maps one code point to upper case through the invariant locale, so the user's regional settings
 * play no part.
 */
#include <windows.h>

#include "text/unicode_upper.hpp"

namespace quorvane {

char32_t unicode_upper(char32_t c) {
  // UTF-16: one unit in the basic plane, a surrogate pair above it.
  wchar_t units[2];
  int length = 1;
  if (c < 0x10000) {
    units[0] = static_cast<wchar_t>(c);
  } else {
    // U+10428 leaves 0x428 after the subtraction, which splits into D801 and DC28.
    units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    length = 2;
  }
  wchar_t upper[2];
  // A failed call returns 0, which never equals length, so failure also yields c.
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, length, upper, 2, nullptr,
                      nullptr, 0) != length) {
    return c;
  }
  if (length == 1) {
    return upper[0];
  }
  return 0x10000 + ((static_cast<char32_t>(upper[0]) - 0xD800) << 10) +
         (static_cast<char32_t>(upper[1]) - 0xDC00);
}

}  // namespace quorvane
