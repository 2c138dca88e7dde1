#include <clocale>
#include <cwctype>

#include "text/unicode_upper.hpp"

namespace quorvane {

char32_t unicode_upper(char32_t c) {
  // The process locale stays untouched; only this lookup uses C.UTF-8.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return unicode == nullptr ? c
                            : static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode));
}

}  // namespace quorvane
