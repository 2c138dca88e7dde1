#pragma once

// Text at the edge of the Windows API (Windows builds only): UTF-8 inside
// the program, UTF-16 in every call.

#include <string>
#include <string_view>

namespace quorvane {

std::wstring to_utf16(std::string_view text);
std::string to_utf8(std::wstring_view text);

// The system's message for a Windows error code, in UTF-8, without the line
// end; "Windows error N" where the system has none.
std::string windows_error_text(unsigned long code);

}  // namespace quorvane
