#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <string>
#include <utility>
#include <vector>

#include "config/user_only_access.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

namespace {

BrokerError system_error(DWORD code) {
  return BrokerError::io(windows_error_text(code));
}

// The SID of the user the process runs as, in its string form.
Result<std::wstring> token_user_sid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return system_error(::GetLastError());
  }
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool read = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  const DWORD code = ::GetLastError();
  ::CloseHandle(token);
  if (!read) {
    return system_error(code);
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return system_error(::GetLastError());
  }
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

}  // namespace

Result<UserOnlyAccess> UserOnlyAccess::create(UserOnlyTarget target) {
  auto sid = token_user_sid();
  if (!sid) {
    return std::move(sid).error();
  }
  // P: nothing inherited from the parent; FA: all file access.
  const std::wstring inherit = target == UserOnlyTarget::Folder ? L"OICI" : L"";
  const std::wstring sddl = L"D:P(A;" + inherit + L";FA;;;" + *sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return system_error(::GetLastError());
  }
  return UserOnlyAccess(descriptor);
}

UserOnlyAccess::UserOnlyAccess(PSECURITY_DESCRIPTOR descriptor)
    : descriptor_(descriptor), attributes_{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE} {}

UserOnlyAccess::UserOnlyAccess(UserOnlyAccess&& other) noexcept
    : UserOnlyAccess(std::exchange(other.descriptor_, nullptr)) {}

UserOnlyAccess::~UserOnlyAccess() {
  if (descriptor_ != nullptr) {
    ::LocalFree(descriptor_);
  }
}

}  // namespace quorvane
