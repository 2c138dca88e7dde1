#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::testing {

// The SID of the user the test runs as.
inline std::vector<unsigned char> token_user() {
  HANDLE token = nullptr;
  DWORD size = 0;
  std::vector<unsigned char> buffer;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      buffer.clear();
    }
    ::CloseHandle(token);
  }
  return buffer;
}

// Wine keeps no access lists: it turns the one a file is created with into
// Unix mode bits and shows one made from them, with entries for SYSTEM and
// the owner and, when others may read, Everyone; never protected.
inline bool under_wine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The entries of `list` that allow someone other than `user` and SYSTEM.
inline int entries_beyond(PACL list, PSID user) {
  ACL_SIZE_INFORMATION sizes{};
  ::GetAclInformation(list, &sizes, sizeof(sizes), AclSizeInformation);
  unsigned char system_sid[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof(system_sid);
  ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system_sid, &system_size);
  int beyond = 0;
  for (DWORD index = 0; index < sizes.AceCount; ++index) {
    void* entry = nullptr;
    if (!::GetAce(list, index, &entry) ||
        (static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
         !::EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, user) &&
         !::EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, system_sid))) {
      ++beyond;
    }
  }
  return beyond;
}

// Whether the access list read back from `path` is protected from the
// folder's and holds exactly one entry, which allows the current user; under
// Wine, whether it allows nobody beyond the user and SYSTEM.
inline ::testing::AssertionResult is_user_only(const std::filesystem::path& path) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (const DWORD code =
          ::GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &list, nullptr, &descriptor);
      code != ERROR_SUCCESS) {
    return ::testing::AssertionFailure() << "no access list read: error " << code;
  }
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const std::vector<unsigned char> user = token_user();
  ACL_SIZE_INFORMATION sizes{};
  void* entry = nullptr;
  if (under_wine()) {
    if (list == nullptr || user.empty() ||
        entries_beyond(list, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) != 0) {
      result = ::testing::AssertionFailure() << "others are allowed in";
    }
  } else if (!::GetSecurityDescriptorControl(descriptor, &control, &revision) ||
             (control & SE_DACL_PROTECTED) == 0) {
    result = ::testing::AssertionFailure() << "the access list is not protected";
  } else if (list == nullptr ||
             !::GetAclInformation(list, &sizes, sizeof(sizes), AclSizeInformation) ||
             sizes.AceCount != 1) {
    result = ::testing::AssertionFailure()
             << "the access list has " << (list == nullptr ? 0 : sizes.AceCount) << " entries";
  } else if (user.empty() || !::GetAce(list, 0, &entry) ||
             static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE ||
             !::EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart,
                         reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) {
    result = ::testing::AssertionFailure() << "the entry does not allow the current user";
  }
  ::LocalFree(descriptor);
  return result;
}

}  // namespace quorvane::testing
