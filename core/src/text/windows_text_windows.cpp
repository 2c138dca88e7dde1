/*
 * Converts between UTF-8 and UTF-16 and turns Windows error codes into text. Each conversion calls
 * the API twice, first to learn the size and then to fill a string of that size.
 */
#include <windows.h>

#include "text/windows_text.hpp"

namespace quorvane {

std::wstring to_utf16(std::string_view text) {
  // The API rejects a length of zero as an error, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
  return narrow;
}

std::string windows_error_text(unsigned long code) {
  wchar_t* message = nullptr;
  // With ALLOCATE_BUFFER the system allocates the message and stores its address through the
  // pointer argument. IGNORE_INSERTS leaves placeholders such as %1 untouched, as no arguments are
  // supplied.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length == 0) {
    return "Windows error " + std::to_string(code);
  }
  // The text is copied before LocalFree releases the system's buffer.
  std::string text = to_utf8(std::wstring_view(message, length));
  ::LocalFree(message);
  // Trailing full stops and spaces go too, so the message can sit inside a longer sentence.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace quorvane
