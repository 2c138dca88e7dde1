// The atomic replace on Windows: a temporary file beside the target, flushed,
// then moved over it with replace and write-through.
#include <fmt/format.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "config/atomic_file.hpp"
#include "config/user_folders.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

namespace {

// Another program (a virus scanner, an editor, the indexer) may hold the old
// file open for a moment; the move is tried again for this long.
constexpr auto kRetryFor = std::chrono::seconds(2);
constexpr auto kRetryEvery = std::chrono::milliseconds(50);

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
    }
  }
};

Result<void> write_temporary(const std::wstring& temporary, std::string_view contents) {
  HandleCloser file{::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    return BrokerError::config(windows_error_text(::GetLastError()));
  }
  while (!contents.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file.handle, contents.data(), chunk, &written, nullptr)) {
      return BrokerError::config(windows_error_text(::GetLastError()));
    }
    contents.remove_prefix(written);
  }
  if (!::FlushFileBuffers(file.handle)) {
    return BrokerError::config(windows_error_text(::GetLastError()));
  }
  return {};
}

bool held_by_another(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

Result<void> replace_resolved_file(const std::filesystem::path& target,
                                   const std::filesystem::path& folder, std::string_view contents) {
  const std::wstring temporary =
      (folder / path_from_text(fmt::format(".{}.{}.tmp", path_text(target.filename()),
                                           ::GetCurrentProcessId())))
          .wstring();
  if (auto written = write_temporary(temporary, contents); !written) {
    ::DeleteFileW(temporary.c_str());
    return written;
  }
  const auto give_up = std::chrono::steady_clock::now() + kRetryFor;
  while (!::MoveFileExW(temporary.c_str(), target.wstring().c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    if (!held_by_another(code) || std::chrono::steady_clock::now() >= give_up) {
      ::DeleteFileW(temporary.c_str());
      return BrokerError::config(windows_error_text(code));
    }
    std::this_thread::sleep_for(kRetryEvery);
  }
  return {};
}

}  // namespace quorvane
