// The credential store on Windows: generic credentials of the Credential
// Manager. The target name is "<entry>.<service>"
// (password.quorvane:https://dx.example.com, see config/credential_keys.hpp),
// the credential's user name is the entry name and the secret is UTF-16 text.
#include <windows.h>
// wincred.h needs the types of windows.h.
#include <fmt/format.h>
#include <wincred.h>

#include <memory>
#include <string>

#include "config/credential_store.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

namespace {

// The Credential Manager's own bound on a secret (CRED_MAX_CREDENTIAL_BLOB_SIZE
// of current SDKs, 5 * 512 bytes; older mingw-w64 headers still say 512),
// checked here so the message says what is wrong rather than "The parameter
// is incorrect".
constexpr std::size_t kMaxSecretBytes = 5 * 512;

BrokerError last_error() {
  const DWORD code = GetLastError();
  if (code == ERROR_NOT_FOUND) {
    return BrokerError::config("No matching entry found in the Credential Manager");
  }
  return BrokerError::config(windows_error_text(code));
}

std::wstring target_name(const std::string& service, const std::string& user) {
  return to_utf16(user + "." + service);
}

struct CredentialRelease {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};

class WindowsCredentialStore final : public CredentialStore {
 public:
  Result<void> set_secret(const std::string& service, const std::string& user,
                          const std::string& secret) override {
    std::wstring target = target_name(service, user);
    std::wstring user_name = to_utf16(user);
    std::wstring blob = to_utf16(secret);
    if (blob.size() * sizeof(wchar_t) > kMaxSecretBytes) {
      return BrokerError::config(
          fmt::format("the secret is too long for the Credential Manager ({} bytes as UTF-16, at "
                      "most {})",
                      blob.size() * sizeof(wchar_t), kMaxSecretBytes));
    }
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user_name.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    // Kept for this user on this machine across logons, not roamed to others.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) {
      return last_error();
    }
    return {};
  }

  Result<std::string> get_secret(const std::string& service, const std::string& user) override {
    const std::wstring target = target_name(service, user);
    CREDENTIALW* found = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
      return last_error();
    }
    const std::unique_ptr<CREDENTIALW, CredentialRelease> credential(found);
    const auto* text = reinterpret_cast<const wchar_t*>(credential->CredentialBlob);
    return to_utf8(std::wstring_view(text, credential->CredentialBlobSize / sizeof(wchar_t)));
  }

  Result<bool> has_secret(const std::string& service, const std::string& user) override {
    const std::wstring target = target_name(service, user);
    CREDENTIALW* found = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
      if (GetLastError() == ERROR_NOT_FOUND) {
        return false;
      }
      return last_error();
    }
    CredFree(found);
    return true;
  }

  Result<void> remove_secret(const std::string& service, const std::string& user) override {
    const std::wstring target = target_name(service, user);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND) {
      return last_error();
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
  return std::make_unique<WindowsCredentialStore>();
}

}  // namespace quorvane
