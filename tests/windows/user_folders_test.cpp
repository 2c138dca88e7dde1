/*
 * Checks where default_config_path and application_state_folder point when APPDATA or LOCALAPPDATA
 * is set and when it is removed. A ScopedVariable changes the environment of the whole process, so
 * it has to be alive during the call under test, and its destructor restores the value for the
 * tests that follow.
 */
#include "config/user_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "config/config.hpp"

namespace quorvane {
namespace {

// Sets (or, with nullopt, removes) an environment variable for the test's
// lifetime and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    // The old value is copied before set runs, because the pointer from _wgetenv may no longer be
    // good once the environment changes. A variable that was absent leaves old_ empty, and the
    // destructor then removes it again.
    if (const wchar_t* old = ::_wgetenv(name)) {
      old_ = old;
    }
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // _wputenv_s removes a variable when given an empty string, which is how nullopt becomes a
  // removal.
  void set(const std::optional<std::wstring>& value) {
    ::_wputenv_s(name_.c_str(), value ? value->c_str() : L"");
  }
  std::wstring name_;
  std::optional<std::wstring> old_;
};

TEST(WindowsFolders, ConfigurationLivesUnderAppdataEvenWithCharactersBeyondAscii) {
  const ScopedVariable appdata(L"APPDATA", L"C:\\users\\\u00C5sa\\AppData\\Roaming");
  auto path = default_config_path();
  ASSERT_TRUE(path) << path.error().message();
  // The single UTF-16 unit 00C5 must come back from path_text as the two UTF-8 bytes C3 85.
  EXPECT_EQ(path_text(*path), "C:\\users\\\xC3\x85sa\\AppData\\Roaming\\quorvane\\config.toml");
}

TEST(WindowsFolders, WithoutAppdataTheRoamingKnownFolderServes) {
  const ScopedVariable appdata(L"APPDATA", std::nullopt);
  auto path = default_config_path();
  ASSERT_TRUE(path) << path.error().message();
  const std::string text = path_text(*path);
  EXPECT_TRUE(text.ends_with("\\AppData\\Roaming\\quorvane\\config.toml")) << text;
  EXPECT_TRUE(path->is_absolute()) << text;
}

TEST(WindowsFolders, JournalFolderIsTheLocalApplicationData) {
  {
    // The inner block restores LOCALAPPDATA before the second half removes it, so the two
    // overrides do not overlap.
    const ScopedVariable local(L"LOCALAPPDATA", L"D:\\state");
    auto folder = application_state_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(path_text(*folder), "D:\\state");
  }
  const ScopedVariable local(L"LOCALAPPDATA", std::nullopt);
  auto folder = application_state_folder();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_TRUE(path_text(*folder).ends_with("\\AppData\\Local")) << path_text(*folder);
}

}  // namespace
}  // namespace quorvane
