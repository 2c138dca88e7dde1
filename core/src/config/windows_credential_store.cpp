// The credential store on Windows: generic credentials of the Credential
// Manager. The target name is "<user>.<service>" (username.quorvane), the
// credential's user name is the entry name and the secret is UTF-16 text.
#include <windows.h>
// wincred.h needs the types of windows.h.
#include <wincred.h>

#include <memory>
#include <string>

#include "config/credential_store.hpp"

namespace quorvane {

namespace {

std::wstring to_utf16(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string to_utf8(const wchar_t* text, int length) {
  if (length == 0) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

BrokerError last_error() {
  const DWORD code = GetLastError();
  if (code == ERROR_NOT_FOUND) {
    return BrokerError::config("No matching entry found in the Credential Manager");
  }
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length == 0) {
    return BrokerError::config("Windows error " + std::to_string(code));
  }
  std::string text = to_utf8(message, static_cast<int>(length));
  LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return BrokerError::config(text);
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
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user_name.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_ENTERPRISE;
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
    return to_utf8(text, static_cast<int>(credential->CredentialBlobSize / sizeof(wchar_t)));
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
