// The atomic replace on Windows: a temporary file beside the target, flushed,
// then moved over it with replace and write-through. The new file keeps the
// old one's access as POSIX keeps its mode: the entries set on the old file
// itself and its protection from the folder's are copied, the folder's
// inherited ones come again from the folder; a file that was not there is
// the user's alone.
#include <aclapi.h>
#include <fmt/format.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/atomic_file.hpp"
#include "config/user_folders.hpp"
#include "config/user_only_access.hpp"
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

// The access of the file at `target`, for the file that replaces it: the
// entries set on the file itself, and whether it is protected from the
// folder's (the folder's inheritable ones are added again by the system when
// not); the user's alone when there is no such file.
class KeptAccess {
 public:
  explicit KeptAccess(const std::wstring& target) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR old = nullptr;
    if (::GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &list, nullptr, &old) != ERROR_SUCCESS) {
      if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        user_only_.emplace(UserOnlyAccess::create(UserOnlyTarget::File));
      }
      return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (list != nullptr && ::GetSecurityDescriptorControl(old, &control, &revision) &&
        copy_own_entries(list) &&
        ::InitializeSecurityDescriptor(&copy_, SECURITY_DESCRIPTOR_REVISION) &&
        ::SetSecurityDescriptorDacl(&copy_, TRUE, reinterpret_cast<PACL>(entries_.data()), FALSE) &&
        ::SetSecurityDescriptorControl(&copy_, SE_DACL_PROTECTED, control & SE_DACL_PROTECTED)) {
      copied_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &copy_, FALSE};
    }
    ::LocalFree(old);
  }

  // Null: the folder's, inherited.
  SECURITY_ATTRIBUTES* attributes() {
    if (user_only_ && *user_only_) {
      return (*user_only_)->attributes();
    }
    return copied_.nLength != 0 ? &copied_ : nullptr;
  }

 private:
  // The entries of `list` that are not inherited, into entries_.
  bool copy_own_entries(PACL list) {
    ACL_SIZE_INFORMATION sizes{};
    if (!::GetAclInformation(list, &sizes, sizeof(sizes), AclSizeInformation)) {
      return false;
    }
    entries_.assign(sizes.AclBytesInUse, 0);
    auto* copy = reinterpret_cast<PACL>(entries_.data());
    if (!::InitializeAcl(copy, static_cast<DWORD>(entries_.size()), list->AclRevision)) {
      return false;
    }
    for (DWORD index = 0; index < sizes.AceCount; ++index) {
      void* entry = nullptr;
      if (!::GetAce(list, index, &entry)) {
        return false;
      }
      const auto* header = static_cast<const ACE_HEADER*>(entry);
      if ((header->AceFlags & INHERITED_ACE) == 0 &&
          !::AddAce(copy, list->AclRevision, MAXDWORD, entry, header->AceSize)) {
        return false;
      }
    }
    return true;
  }

  std::vector<unsigned char> entries_;
  SECURITY_DESCRIPTOR copy_{};
  SECURITY_ATTRIBUTES copied_{};
  std::optional<Result<UserOnlyAccess>> user_only_;
};

Result<void> write_temporary(const std::wstring& temporary, std::string_view contents,
                             SECURITY_ATTRIBUTES* access) {
  HandleCloser file{::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, access, CREATE_ALWAYS,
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
  KeptAccess access(target.wstring());
  if (auto written = write_temporary(temporary, contents, access.attributes()); !written) {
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
