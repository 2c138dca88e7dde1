/*
 * Finds the folder of the running program and points date/tz at the tzdata folder in it.
 */
#include <date/tz.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "time/time_zone_data.hpp"

#if USE_OS_TZDB || HAS_REMOTE_API || AUTO_DOWNLOAD
#error "date-tz must read the shipped text data, never download it"
#endif

namespace quorvane {

namespace {

std::filesystem::path program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A result equal to the buffer size means the path was cut, so the buffer doubles, from 260 to
    // 520, and the call is repeated.
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

void use_time_zone_data() {
  // The static's initialiser runs once, even with several threads calling, so later calls change
  // nothing.
  static const bool pointed = [] {
    // date/tz opens its files with narrow names; the short form of the
    // folder is plain ASCII wherever the program was unpacked.
    const std::wstring folder = (program_folder() / "tzdata").wstring();
    std::wstring short_name(folder.size() + 1, L'\0');
    const DWORD length = ::GetShortPathNameW(folder.c_str(), short_name.data(),
                                             static_cast<DWORD>(short_name.size()));
    // The call gives 0 on failure and the needed size when the buffer is too small; both fall back
    // to the long path.
    const std::wstring chosen =
        length > 0 && length < short_name.size() ? short_name.substr(0, length) : folder;
    date::set_install(std::filesystem::path(chosen).string());
    return true;
  }();
  static_cast<void>(pointed);
}

const char* time_zone_data_hint() {
  return "keep the folder tzdata beside quorvane-cli.exe";
}

}  // namespace quorvane
