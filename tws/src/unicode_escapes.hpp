#pragma once

#include <string>
#include <string_view>

namespace tws {

// `text` with each "\uXXXX" escape replaced by the character it names, in
// UTF-8. Escapes that are malformed or name a lone surrogate stay as they are.
std::string decode_unicode_escapes(std::string_view text);

}  // namespace tws
