/*
 * Checks how load_config picks, reads and reports on a configuration file, and that the shipped
 * example equals the defaults. Files go into the fixture's temporary folder, are loaded with a
 * fake credential store, and the outcome is compared as a Config, an error text or the warnings
 * gathered in warnings_. The tests of the default path also change the process environment through
 * FolderVariables, which puts it back when a case ends.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/config.hpp"
#include "config/config_reader.hpp"
#include "config_file_test.hpp"
#include "fake_credential_store.hpp"
#include "temp_folder.hpp"

namespace quorvane::testing {
namespace {

using ConfigLoadingTest = TempFolderTest;

// Only base_url is given, so the checks after it pin the defaults that the other settings fall
// back to, with live trading off among them.
TEST_F(ConfigLoadingTest, LoadsFromTheGivenPath) {
  const auto path = write("c.toml", "[broker]\nbase_url = \"https://dx.example\"\n");
  FakeCredentialStore store;
  auto config = load_config(path.string(), store, warnings_);
  ASSERT_TRUE(config.ok()) << config.error().display();
  EXPECT_EQ(config->broker.base_url, "https://dx.example");
  EXPECT_EQ(config->broker.broker_type, BrokerType::DxTrade);
  EXPECT_FALSE(config->account.allow_live);
  EXPECT_EQ(config->tui.refresh_ms, 100u);
  // A file that does not mention hotkeys gets the default list; an explicit empty list is a
  // different case and stays empty.
  EXPECT_EQ(config->hotkeys, default_hotkeys());
  EXPECT_FALSE(config->theme.has_value());
}

// Trouble with the file itself names the path, and a parse error adds the place in the text. In
// the last row "broker_type = " takes 14 characters, so the rejected value starts at column 15.
TEST_F(ConfigLoadingTest, FileErrors) {
  const std::string missing = (folder_ / "missing.toml").string();
  // The byte E9 opens a three-byte UTF-8 sequence but a quote follows it, so this counts as a
  // failure to read, not to parse.
  const std::string not_utf8 = write("latin1.toml", "[broker]\nbase_url = \"caf\xe9\"\n").string();
  const std::string bad =
      write("bad.toml", "[broker]\nbroker_type = \"IBKR\"\nbase_url = \"u\"\n").string();
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {missing,
       fmt::format("Config file not found: {0}. Copy config.example.toml to {0}", missing)},
      {folder_.string(), fmt::format("Failed to read {}: Is a directory", folder_.string())},
      {not_utf8, fmt::format("Failed to read {}: stream did not contain valid UTF-8", not_utf8)},
      {bad, fmt::format("Failed to parse {}: unknown variant `IBKR`, expected `dxtrade` or `ibkr` "
                        "at line 2, column 15",
                        bad)},
  };
  for (const auto& c : cases) {
    FakeCredentialStore store;
    auto config = load_config(c.path, store, warnings_);
    ASSERT_FALSE(config.ok()) << c.path;
    // display() puts the kind of error before the message, so the table holds the message alone.
    EXPECT_EQ(config.error().display(), "config error: " + c.message);
  }
}

// Sets or unsets the three variables that place the default file, and puts
// back what the process had.
class FolderVariables {
 public:
  // For each argument nullopt unsets the variable, while an empty string sets it to empty. The
  // cases below need both, since the two are separate states of the environment.
  FolderVariables(std::optional<std::string> appdata, std::optional<std::string> xdg_config_home,
                  std::optional<std::string> home) {
    set("APPDATA", appdata);
    set("XDG_CONFIG_HOME", xdg_config_home);
    set("HOME", home);
  }
  ~FolderVariables() {
    for (const auto& [name, value] : saved_) {
      // A saved nullopt means the variable did not exist before, so it has to be removed again;
      // setting it to empty would leave a trace for later tests.
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  // A copy would restore the same variables a second time when it is destroyed, possibly in the
  // middle of a case.
  FolderVariables(const FolderVariables&) = delete;
  FolderVariables& operator=(const FolderVariables&) = delete;

 private:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string before the change, because setenv and unsetenv may
    // invalidate the pointer that getenv returned.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // The names are kept as bare pointers, which works because set() is called with string literals
  // only.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The first usable variable wins: a non-empty APPDATA, then an absolute XDG_CONFIG_HOME, then
// .config under HOME. A relative or empty XDG_CONFIG_HOME is passed over as if unset, so "rel/xdg"
// with HOME /users/ann gives /users/ann/.config.
TEST_F(ConfigLoadingTest, DefaultPathFollowsAppdataThenXdgConfigHomeThenHome) {
  const auto none = std::nullopt;
  const std::string appdata = "/users/ann/AppData/Roaming";
  const std::string xdg = "/users/ann/xdg";
  const std::string home = "/users/ann";
  const struct {
    const char* name;
    std::optional<std::string> appdata, xdg_config_home, home;
    std::optional<std::string> folder;  // none: the error
  } cases[] = {
      {"APPDATA first", appdata, xdg, home, appdata},
      {"empty APPDATA", "", xdg, home, xdg},
      {"no APPDATA", none, xdg, none, xdg},
      {"relative XDG_CONFIG_HOME", none, "rel/xdg", home, home + "/.config"},
      {"empty XDG_CONFIG_HOME", none, "", home, home + "/.config"},
      {"HOME alone", none, none, home, home + "/.config"},
      {"nothing", none, none, none, none},
      {"empty ones", "", "", "", none},
      {"only a relative XDG_CONFIG_HOME", none, "rel/xdg", none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The object must live until the end of the pass, since default_config_path reads the
    // environment when it is called.
    FolderVariables variables(c.appdata, c.xdg_config_home, c.home);
    auto path = default_config_path();
    if (c.folder) {
      ASSERT_TRUE(path.ok()) << path.error().display();
      EXPECT_EQ(*path, std::filesystem::path(*c.folder) / "quorvane" / "config.toml");
    } else {
      ASSERT_FALSE(path.ok());
      // The message names APPDATA whichever variables were missing.
      EXPECT_EQ(path.error(), BrokerError::config("Cannot determine APPDATA directory"));
    }
  }
}

// Both files exist in each case and differ in base_url, so the value loaded tells which of them
// was chosen.
TEST_F(ConfigLoadingTest, LoadsTheDefaultFileUnderAppdataOrXdgConfigHome) {
  std::filesystem::create_directories(folder_ / "appdata" / "quorvane");
  std::filesystem::create_directories(folder_ / "xdg" / "quorvane");
  write("appdata/quorvane/config.toml", "[broker]\nbase_url = \"from-appdata\"\n");
  write("xdg/quorvane/config.toml", "[broker]\nbase_url = \"from-xdg\"\n");
  const std::string appdata = (folder_ / "appdata").string();
  const std::string xdg = (folder_ / "xdg").string();
  const struct {
    std::optional<std::string> appdata;
    const char* base_url;
  } cases[] = {{appdata, "from-appdata"}, {std::nullopt, "from-xdg"}};
  for (const auto& c : cases) {
    // HOME leads nowhere, so a wrong fall-through to it fails instead of reading the real
    // configuration of whoever runs the test.
    FolderVariables variables(c.appdata, xdg, "/nonexistent");
    FakeCredentialStore store;
    auto config = load_config(std::nullopt, store, warnings_);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_EQ(config->broker.base_url, c.base_url);
  }
}

// Keys no record declares are still ignored, but each is named once, with
// its table path and line, in the order of the file.
using UnknownKeysTest = ConfigFileTest;

// A key inside a table is named by its dotted path, and an array element by its index from zero:
// the second hotkey is hotkeys[1]. An unknown table is named once, without the keys inside it.
// Control characters are escaped in the warning, so a key cannot send escape sequences to the
// terminal.
TEST_F(UnknownKeysTest, EachIsNamedInAWarning) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> keys;  // path and line of each warning
  } cases[] = {
      {"all known", "[broker]\nbase_url = \"https://dx.example\"\n[account]\nid = \"A\"\n", {}},
      {"misspelt table",
       "[broker]\nbase_url = \"https://dx.example\"\n\n[acount]\nid = \"A\"\n",
       {"`acount` in {} (line 4)"}},
      {"misspelt keys in each table",
       "theme = \"dark\"\ntimeout = 5\n[broker]\nbase_url = \"https://dx.example\"\n"
       "base_ulr = \"x\"\n[account]\nallow_lvie = true\n[tui]\nrefresh = 5\n",
       {"`timeout` in {} (line 2)", "`broker.base_ulr` in {} (line 5)",
        "`account.allow_lvie` in {} (line 7)", "`tui.refresh` in {} (line 9)"}},
      {"sub-table and hotkey",
       "[broker]\nbase_url = \"https://dx.example\"\n[broker.extra]\nx = 1\n"
       "[[hotkeys]]\nkey = \"a\"\naction = \"b\"\n[[hotkeys]]\nkey = \"c\"\n"
       "action = \"d\"\nquantty = 2\n",
       {"`broker.extra` in {} (line 3)", "`hotkeys[1].quantty` in {} (line 11)"}},
      {"control characters in a quoted key",
       "[broker]\nbase_url = \"https://dx.example\"\n\"a\\u001b]0;x\\u0007\" = 1\n",
       {"`broker.a\\x1B]0;x\\x07` in {} (line 3)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = load_text(c.text);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_EQ(config->broker.base_url, "https://dx.example");
    std::string expected;
    for (const std::string& key : c.keys) {
      // The row is a format string known only at run time, which fmt accepts only through
      // fmt::runtime; its {} takes the path that load_text wrote to.
      expected += "Warning: unknown key " + fmt::format(fmt::runtime(key), path_.string()) +
                  " is ignored\n";
    }
    // Comparing the whole text also catches a surplus warning, a repeated one or a wrong order.
    // For the row without unknown keys it must be empty.
    EXPECT_EQ(warnings_.str(), expected);
  }
}

// The shipped example must load, say nothing new and carry no credentials.
TEST_F(ConfigLoadingTest, ExampleConfigLoadsAsTheDefaults) {
  const std::string text = read(QUORVANE_EXAMPLE_CONFIG);
  auto config = read_config_toml(text);
  ASSERT_TRUE(config.ok()) << config.error().display();
  EXPECT_EQ(read_config_document(text)->unknown_keys, std::vector<UnknownKey>());
  // base_url is taken over from the example because it has no default to compare with. The rest
  // must equal a default Config, so an active user name or password in the example would fail
  // here.
  Config expected;
  expected.broker.base_url = config->broker.base_url;
  // A default-constructed Config has no hotkeys; the reader fills in the default list.
  expected.hotkeys = default_hotkeys();
  EXPECT_EQ(*config, expected);
  for (const char* key : {"theme", "broker_type", "base_url", "gateway_address", "client_id",
                          "username", "password", "id", "allow_live", "refresh_ms", "debug_log",
                          "max_order_quantity", "max_order_notional",
                          "key", "action", "quantity", "price_offset"}) {
    // A setting counts as listed whether it is active or commented out. The leading newline ties
    // the match to the start of a line, so "id" is not found inside "client_id".
    const bool listed = text.find(fmt::format("\n{} = ", key)) != std::string::npos ||
                        text.find(fmt::format("\n# {} = ", key)) != std::string::npos;
    EXPECT_TRUE(listed) << key;
  }
}

}  // namespace
}  // namespace quorvane::testing
