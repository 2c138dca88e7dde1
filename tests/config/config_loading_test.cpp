#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/config.hpp"
#include "config/config_reader.hpp"
#include "fake_credential_store.hpp"
#include "temp_folder.hpp"

namespace quorvane::testing {
namespace {

using ConfigLoadingTest = TempFolderTest;

TEST_F(ConfigLoadingTest, LoadsFromTheGivenPath) {
  const auto path = write("c.toml", "[broker]\nbase_url = \"https://dx.example\"\n");
  FakeCredentialStore store;
  auto config = load_config(path.string(), store);
  ASSERT_TRUE(config.ok()) << config.error().display();
  EXPECT_EQ(config->broker.base_url, "https://dx.example");
  EXPECT_EQ(config->broker.broker_type, BrokerType::DxTrade);
  EXPECT_FALSE(config->account.allow_live);
  EXPECT_EQ(config->tui.refresh_ms, 100u);
  EXPECT_EQ(config->hotkeys, default_hotkeys());
  EXPECT_FALSE(config->theme.has_value());
}

TEST_F(ConfigLoadingTest, FileErrors) {
  const std::string missing = (folder_ / "missing.toml").string();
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
    auto config = load_config(c.path, store);
    ASSERT_FALSE(config.ok()) << c.path;
    EXPECT_EQ(config.error().display(), "config error: " + c.message);
  }
}

TEST_F(ConfigLoadingTest, DefaultPathIsUnderAppdata) {
  ::setenv("APPDATA", folder_.c_str(), 1);
  auto path = default_config_path();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, folder_ / "quorvane" / "config.toml");

  std::filesystem::create_directories(folder_ / "quorvane");
  write("quorvane/config.toml", "[broker]\nbase_url = \"from-appdata\"\n");
  FakeCredentialStore store;
  auto config = load_config(std::nullopt, store);
  ASSERT_TRUE(config.ok()) << config.error().display();
  EXPECT_EQ(config->broker.base_url, "from-appdata");

  ::unsetenv("APPDATA");
  config = load_config(std::nullopt, store);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), BrokerError::config("Cannot determine APPDATA directory"));
}

// The shipped example must load, say nothing new and carry no credentials.
TEST_F(ConfigLoadingTest, ExampleConfigLoadsAsTheDefaults) {
  const std::string text = read(QUORVANE_EXAMPLE_CONFIG);
  auto config = read_config_toml(text);
  ASSERT_TRUE(config.ok()) << config.error().display();
  Config expected;
  expected.broker.base_url = config->broker.base_url;
  expected.hotkeys = default_hotkeys();
  EXPECT_EQ(*config, expected);
  for (const char* key : {"theme", "broker_type", "base_url", "gateway_address", "client_id",
                          "username", "password", "id", "allow_live", "refresh_ms", "debug_log",
                          "key", "action", "quantity", "price_offset"}) {
    const bool listed = text.find(fmt::format("\n{} = ", key)) != std::string::npos ||
                        text.find(fmt::format("\n# {} = ", key)) != std::string::npos;
    EXPECT_TRUE(listed) << key;
  }
}

}  // namespace
}  // namespace quorvane::testing
