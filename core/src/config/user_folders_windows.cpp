// User folders on Windows: the environment read as UTF-16, the known folders
// where a variable is missing.
#include <windows.h>
// shlobj.h needs the types of windows.h.
#include <shlobj.h>

#include <cstdlib>

#include "config/user_folders.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

namespace {

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* folder = nullptr;
  const HRESULT found = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(found) && folder != nullptr && *folder != L'\0') {
    path = std::filesystem::path(folder);
  }
  ::CoTaskMemFree(folder);
  return path;
}

}  // namespace

std::optional<std::filesystem::path> environment_path(const char* name) {
  const wchar_t* value = ::_wgetenv(to_utf16(name).c_str());
  if (value == nullptr || *value == L'\0') {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> application_data_folder() {
  if (auto folder = folder_from_environment("APPDATA", PathRule::AnyPath)) {
    return folder;
  }
  return known_folder(FOLDERID_RoamingAppData);
}

Result<std::filesystem::path> application_state_folder() {
  if (auto folder = folder_from_environment("LOCALAPPDATA", PathRule::AbsoluteOnly)) {
    return *folder;
  }
  if (auto folder = known_folder(FOLDERID_LocalAppData)) {
    return *folder;
  }
  return BrokerError::config("Cannot determine the local application data folder");
}

}  // namespace quorvane
