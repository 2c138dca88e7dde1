/*
 * Checks the text that write_config_toml produces, and that read_config_toml turns it back into an
 * equal Config. Exact text is compared where the layout matters, and a round trip where only the
 * value does. Credentials are the one thing that is deliberately lost on the way, so the
 * configurations used for round trips carry none.
 */
#include "config/config_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/config_reader.hpp"

namespace quorvane {
namespace {

// The theme comes first because in TOML a plain key after a table header would belong to that
// table. Optional fields without a value are left out, and so are the user name and password set
// here.
TEST(ConfigWriterTest, WritesEveryFieldInDeclarationOrder) {
  Config config;
  config.broker = {BrokerType::Ibkr, "https://dx.example", "127.0.0.1:4002", 2001, "ann", "pw"};
  // The quote inside the id must come out escaped, or the string would end early.
  config.account = {"A\"1", false};
  config.tui = {250, std::nullopt, std::nullopt, std::nullopt};
  config.hotkeys = default_hotkeys();
  config.theme = "dark";
  EXPECT_EQ(write_config_toml(config), R"(theme = "dark"

[broker]
broker_type = "ibkr"
base_url = "https://dx.example"
gateway_address = "127.0.0.1:4002"
client_id = 2001

[account]
id = "A\"1"
allow_live = false

[tui]
refresh_ms = 250

[[hotkeys]]
key = "Shift+!"
action = "limit_buy"
quantity = 1.0

[[hotkeys]]
key = "Shift+@"
action = "limit_buy"
quantity = 2.0

[[hotkeys]]
key = "Alt+1"
action = "limit_sell"
quantity = 1.0
price_offset = 0.05

[[hotkeys]]
key = "Alt+2"
action = "limit_sell"
quantity = 2.0
price_offset = 0.05

[[hotkeys]]
key = "Shift+C"
action = "close_half"

[[hotkeys]]
key = "Shift+X"
action = "close_position"
)");
}

TEST(ConfigWriterTest, EmptyHotkeyListStaysEmpty) {
  Config config;
  config.broker.base_url = "u";
  const std::string text = write_config_toml(config);
  // rfind with position 0 matches only at the very start. The line must be there, since without it
  // the reader would supply the default hotkeys.
  EXPECT_EQ(text.rfind("hotkeys = []\n", 0), 0) << text;
  auto again = read_config_toml(text);
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_TRUE(again->hotkeys.empty());
}

TEST(ConfigWriterTest, WrittenTextReadsBackAsTheSameConfig) {
  Config texts;
  // Covers the characters that need an escape in a TOML string, next to others beyond ASCII.
  texts.broker.base_url = "quote\" back\\slash tab\t nl\n cr\r bell\x07 del\x7f é € 🙂";
  texts.account.id = "";
  texts.tui.debug_log = "C:\\logs\\q.log";
  texts.theme = "'single'";

  Config numbers;
  numbers.broker = {BrokerType::DxTrade, "u",          std::nullopt,
                    -2147483647 - 1,     std::nullopt, std::nullopt};
  // TOML integers are signed, so the largest signed value is the highest refresh_ms that can be
  // read back.
  numbers.tui.refresh_ms = std::numeric_limits<std::int64_t>::max();
  numbers.account.allow_live = true;
  numbers.tui.max_order_quantity = 0.1 + 0.2;
  numbers.tui.max_order_notional = 1e300;
  // NaN is missing on purpose: it is not equal to itself, so the comparison after the round trip
  // would fail.
  for (const double value : {0.05, 0.1 + 0.2, 1.0, -0.0, 1e300, 1e-7, 123456789.125, -3.5,
                             std::numeric_limits<double>::infinity(), 5e-324}) {
    numbers.hotkeys.push_back({"k", "a", value, -value});
  }

  for (const Config& config : {texts, numbers}) {
    const std::string text = write_config_toml(config);
    SCOPED_TRACE(text);
    auto again = read_config_toml(text);
    ASSERT_TRUE(again.ok()) << again.error().display();
    EXPECT_EQ(*again, config);
  }
}

// For ibkr the reader accepts a missing base_url, so an empty one can be dropped. For dxtrade a
// missing one is an error, so the empty string has to be written.
TEST(ConfigWriterTest, EmptyBaseUrlIsLeftOutOnlyForIbkr) {
  const struct {
    BrokerType type;
    const char* base_url;
    const char* broker_table;
  } cases[] = {
      {BrokerType::Ibkr, "", "[broker]\nbroker_type = \"ibkr\"\n\n"},
      {BrokerType::Ibkr, "u", "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"u\"\n\n"},
      {BrokerType::DxTrade, "", "[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"\"\n\n"},
  };
  for (const auto& c : cases) {
    Config config;
    config.broker.broker_type = c.type;
    config.broker.base_url = c.base_url;
    const std::string text = write_config_toml(config);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(c.broker_table), std::string::npos);
    auto again = read_config_toml(text);
    ASSERT_TRUE(again.ok()) << again.error().display();
    EXPECT_EQ(*again, config);
  }
}

// The shortest digits that read back as the same double are used: 0.05 stays short, while 0.1 +
// 0.2 needs all of 0.30000000000000004. NaN can be checked here because the text is compared.
TEST(ConfigWriterTest, FloatsKeepTheirShortestForm) {
  Config config;
  config.broker.base_url = "u";
  config.hotkeys = {{"k", "a", 0.05, 0.1 + 0.2}, {"k", "a", 1e21, std::nan("")}};
  const std::string text = write_config_toml(config);
  EXPECT_NE(text.find("quantity = 0.05\nprice_offset = 0.30000000000000004\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("quantity = 1e+21\nprice_offset = nan\n"), std::string::npos) << text;
}

// Both the key names and the values are searched for, so a secret written under another key is
// caught as well.
TEST(ConfigWriterTest, NeverWritesCredentials) {
  Config config;
  config.broker = {BrokerType::DxTrade, "u", std::nullopt, std::nullopt, "ann", "secret-pw"};
  const std::string text = write_config_toml(config);
  EXPECT_EQ(text.find("username"), std::string::npos);
  EXPECT_EQ(text.find("ann"), std::string::npos);
  EXPECT_EQ(text.find("password"), std::string::npos);
  EXPECT_EQ(text.find("secret-pw"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
