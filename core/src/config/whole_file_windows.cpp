#include <fmt/format.h>
#include <windows.h>

#include "config/user_folders.hpp"
#include "config/whole_file.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const auto fail = [&](DWORD code) {
    return BrokerError::config(
        fmt::format("Failed to read {}: {}", path_text(path), windows_error_text(code)));
  };
  const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fail(::GetLastError());
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD code = ::GetLastError();
      ::CloseHandle(file);
      return fail(code);
    }
    if (count == 0) {
      break;
    }
    text.append(buffer, count);
  }
  ::CloseHandle(file);
  return text;
}

}  // namespace quorvane
