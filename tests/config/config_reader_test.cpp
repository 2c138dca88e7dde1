/*
 * Checks read_config_toml on texts alone, without files or a credential store: which Config a text
 * gives, and which message and position a faulty one gives. Accepted and refused inputs stand in
 * separate tables, often as neighbours on either side of a limit. A large share of the rows
 * concerns characters beyond ASCII, which are accepted in strings, quoted keys and comments but
 * refused elsewhere before the TOML library sees them.
 */
#include "config/config_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace quorvane {
namespace {

// Builds what the reader should return for a text that sets only base_url. The hotkeys are filled
// in here because a plain Config has none, while the reader supplies the default list when the key
// is absent.
Config config_with(const std::string& base_url) {
  Config config;
  config.broker.base_url = base_url;
  config.hotkeys = default_hotkeys();
  return config;
}

// Whole Config values are compared, so a field that changes without being mentioned in the text
// fails the row too.
TEST(ConfigReaderTest, FilesToValues) {
  Config full;
  // These are aggregate initialisers, so the values follow the declaration order of the fields;
  // reordering the struct would change what they mean.
  full.broker = {BrokerType::Ibkr, "https://trade.example", "127.0.0.1:4002", -7, "ann", "pw"};
  full.account = {"ACC-1", true};
  // A refresh_ms of 0 is kept as written and not replaced by the default.
  full.tui = {0, "/tmp/q.log", 50.0, 10000.5};
  full.hotkeys = {{"F1", "limit_buy", 3.0, -0.25}, {"F2", "close_half", std::nullopt, 2.0}};
  full.theme = "dark";

  Config no_hotkeys = config_with("u");
  // An explicit empty array means no hotkeys, unlike a missing key, which means the default ones.
  no_hotkeys.hotkeys.clear();

  Config ibkr = config_with("u");
  ibkr.broker.broker_type = BrokerType::Ibkr;
  // With the ibkr type base_url may be left out and reads as empty. The dxtrade type requires it,
  // as the missing field rows of FilesToErrors show.
  Config ibkr_gateway_only = config_with("");
  ibkr_gateway_only.broker.broker_type = BrokerType::Ibkr;
  ibkr_gateway_only.broker.gateway_address = "127.0.0.1:7497";
  Config max_id = config_with("u");
  max_id.broker.client_id = 2147483647;
  Config min_id = config_with("u");
  // Written as a subtraction because 2147483648 does not fit in an int, so negating it would give
  // a value of a wider type.
  min_id.broker.client_id = -2147483647 - 1;
  Config big_refresh = config_with("u");
  // This is the largest integer that TOML's signed 64-bit range holds, although the field itself
  // is unsigned.
  big_refresh.tui.refresh_ms = 9223372036854775807u;
  // A whole number is accepted where a float is expected: quantity = 5 reads as 5.0.
  Config integer_quantity = config_with("u");
  integer_quantity.hotkeys = {{"k", "a", 5.0, std::nullopt}};

  const struct {
    const char* text;
    Config expected;
  } cases[] = {
      {"[broker]\nbase_url = \"https://dx.example\"\n", config_with("https://dx.example")},
      {R"(theme = "dark"
[broker]
broker_type = "ibkr"
base_url = "https://trade.example"
gateway_address = "127.0.0.1:4002"
client_id = -7
username = "ann"
password = "pw"
[account]
id = "ACC-1"
allow_live = true
[tui]
refresh_ms = 0
debug_log = "/tmp/q.log"
max_order_quantity = 50.0
max_order_notional = 10000.5
[[hotkeys]]
key = "F1"
action = "limit_buy"
quantity = 3.0
price_offset = -0.25
[[hotkeys]]
key = "F2"
action = "close_half"
price_offset = 2.0
)",
       full},
      {"hotkeys = []\n[broker]\nbase_url = \"u\"\n", no_hotkeys},
      {"[broker]\nbroker_type = \"ibkr\"\nbase_url = \"u\"\n", ibkr},
      {"[broker]\nbroker_type = \"ibkr\"\ngateway_address = \"127.0.0.1:7497\"\n",
       ibkr_gateway_only},
      {"[broker]\nbase_url = \"u\"\nclient_id = 2147483647\n", max_id},
      {"[broker]\nbase_url = \"u\"\nclient_id = -2147483648\n", min_id},
      {"[broker]\nbase_url = \"u\"\n[tui]\nrefresh_ms = 9223372036854775807\n", big_refresh},
      {"[broker]\nbase_url = \"u\"\n[[hotkeys]]\nkey = \"k\"\naction = \"a\"\nquantity = 5\n",
       integer_quantity},
      // Keys no record declares are ignored at every level.
      {R"(colour = "red"
[broker]
base_url = "u"
timeout = 5
[account]
nickname = "x"
[tui]
font = { size = 3 }
[extra]
anything = [1, 2]
)",
       config_with("u")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = read_config_toml(c.text);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_EQ(*config, c.expected);
  }
}

TEST(ConfigReaderTest, FilesToErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[broker]\nbroker_type = \"IBKR\"\nbase_url = \"u\"\n",
       "unknown variant `IBKR`, expected `dxtrade` or `ibkr` at line 2, column 15"},
      {"[broker]\nbroker_type = \"DxTrade\"\nbase_url = \"u\"\n",
       "unknown variant `DxTrade`, expected `dxtrade` or `ibkr` at line 2, column 15"},
      {"theme = \"dark\"\n", "missing field `broker` at line 1, column 1"},
      {"[broker]\n", "missing field `base_url` at line 1, column 1"},
      {"[broker]\nbroker_type = \"dxtrade\"\n", "missing field `base_url` at line 1, column 1"},
      {"[broker]\nbroker_type = \"ibkr\"\nbase_url = 5\n",
       "invalid type for `base_url`: expected a string, found integer at line 3, column 12"},
      {"[broker]\nbase_url = \"u\"\n[[hotkeys]]\naction = \"a\"\n",
       "missing field `key` at line 3, column 1"},
      {"[broker]\nbase_url = \"u\"\n[[hotkeys]]\nkey = \"k\"\n",
       "missing field `action` at line 3, column 1"},
      {"[broker]\nbase_url = \"u\"\nclient_id = 2147483648\n",
       "invalid value for `client_id`: 2147483648 does not fit in a 32-bit integer at line 3, "
       "column 13"},
      {"[broker]\nbase_url = \"u\"\nclient_id = -2147483649\n",
       "invalid value for `client_id`: -2147483649 does not fit in a 32-bit integer at line 3, "
       "column 13"},
      {"[broker]\nbase_url = \"u\"\n[tui]\nrefresh_ms = -1\n",
       "invalid value for `refresh_ms`: -1 is negative, expected an unsigned integer at line 4, "
       "column 14"},
      {"[broker]\nbase_url = 5\n",
       "invalid type for `base_url`: expected a string, found integer at line 2, column 12"},
      {"broker = \"x\"\n",
       "invalid type for `broker`: expected a table, found string at line 1, column 10"},
      {"[broker]\nbase_url = \"u\"\n[account]\nallow_live = \"yes\"\n",
       "invalid type for `allow_live`: expected a boolean, found string at line 4, column 14"},
      {"[broker]\nbase_url = \"u\"\nclient_id = 1.5\n",
       "invalid type for `client_id`: expected an integer, found floating-point at line 3, column "
       "13"},
      {"hotkeys = {}\n[broker]\nbase_url = \"u\"\n",
       "invalid type for `hotkeys`: expected an array of tables, found table at line 1, column 11"},
      {"hotkeys = [1]\n[broker]\nbase_url = \"u\"\n",
       "invalid type for `hotkeys`: expected a table, found integer at line 1, column 12"},
      {"[broker]\nbase_url = \"u\"\n[[hotkeys]]\nkey = \"k\"\naction = \"a\"\nquantity = \"1\"\n",
       "invalid type for `quantity`: expected a float, found string at line 6, column 12"},
      // The TOML library has undefined behaviour when it tests some of these
      // characters for white space, so they are refused before it sees them.
      {"\xEF\xBA\xBFh",
       "characters beyond ASCII belong inside strings or comments at line 1, column 1"},
      {"[broker]\nbase_url = Jos\xC3\xA9\n",
       "characters beyond ASCII belong inside strings or comments at line 2, column 15"},
      {"[broker]\nbase_url = \xC2\xA1\n",
       "characters beyond ASCII belong inside strings or comments at line 2, column 12"},
      {"[broker]\nbase_url = \"u\" \xE3\x80\x81\n",
       "characters beyond ASCII belong inside strings or comments at line 2, column 16"},
      {"[broker.\xD0\x96]\nbase_url = \"u\"\n",
       "characters beyond ASCII belong inside strings or comments at line 1, column 9"},
      // The library reads a bare value through quotes up to a blank.
      {"[broker]\nbase_url = \"u\"\nusername = 1\"Jos\xC3\xA9\"\n",
       "characters beyond ASCII belong inside strings or comments at line 3, column 17"},
      {"[broker]\nbase_url = \"u\"\npassword = \"\"\"\\\n  \xC2\xA7\"\"\"\n",
       "a character beyond ASCII after a backslash in a multi-line string; write it as an "
       "escape (\\uXXXX) at line 4, column 3"},
      {"[broker]\nbase_url = \"u\"\npassword = \"\"\"a\\  \r\n\n \xEF\xBA\xBF\"\"\"\n",
       "a character beyond ASCII after a backslash in a multi-line string; write it as an "
       "escape (\\uXXXX) at line 5, column 2"},
      {"[broker]\nbase_url = \"u\"\npassword = \"\"\"\\ \xEF\xBB\xBB\"\"\"\n",
       "a character beyond ASCII after a backslash in a multi-line string; write it as an "
       "escape (\\uXXXX) at line 3, column 17"},
      {"[broker]\nbase_url = \"u\"\npassword = \"\"\"\\\xC3\xA9\"\"\"\n",
       "a character beyond ASCII after a backslash in a multi-line string; write it as an "
       "escape (\\uXXXX) at line 3, column 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = read_config_toml(c.text);
    ASSERT_FALSE(config.ok());
    // The error is compared as a whole, so its kind must match as well as its wording.
    EXPECT_EQ(config.error(), BrokerError::config(c.message));
  }
}

// Syntax errors come from the TOML reader itself, with its own wording; what
// matters is that they fail and say where.
TEST(ConfigReaderTest, SyntaxErrorsSayWhere) {
  // A twenty-digit integer belongs here and not with the range errors, because it exceeds 64 bits
  // and the TOML library refuses it before the check for 32 bits can run.
  const struct {
    const char* text;
    // Only the start of the position is given where the exact column is the library's choice. The
    // last row does fix it: the percent sign is the second character of the line.
    const char* where;
  } cases[] = {
      {"[broker]\nbase_url = \"u\"\nbase_url = \"v\"\n", "at line 3, column"},
      {"[broker]\nbase_url = \"u\n", "at line 2, column"},
      {"[broker]\nbase_url = \"u\"\nclient_id = 99999999999999999999\n", "at line 3, column"},
      {"[broker\n", "at line 1, column"},
      {"[%roker]\nbase_url = \"u\"\n", "at line 1, column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = read_config_toml(c.text);
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error().kind(), BrokerError::Kind::Config);
    // The position is searched for inside the message, so a change in the library's wording does
    // not break the test.
    EXPECT_NE(config.error().message().find(c.where), std::string::npos)
        << config.error().message();
  }
}

// The rows try to make a scan for such characters lose track of where strings begin and end.
// Quotes inside a comment open nothing, and an escaped quote closes nothing. A byte order mark at
// the very start is skipped.
TEST(ConfigReaderTest, CharactersBeyondAsciiInStringsAndCommentsAreRead) {
  const struct {
    const char* text;
    // The password stands after or around the difficult part, so a correct value shows that the
    // reader got through it. Closing quotes may be preceded by quotes that are content: four
    // double quotes leave one in the value, and five single quotes leave two. In a literal string
    // the backslash is kept, while in a basic one it swallows the line break and the spaces after
    // it.
    const char* password;
  } cases[] = {
      {"\xEF\xBB\xBF[broker]\nbase_url = \"u\"\npassword = \"Jos\xC3\xA9\"\n", "Jos\xC3\xA9"},
      {"# caf\xC3\xA9 \" '\n[broker]\nbase_url = \"u\"\npassword = 'Zo\xC3\xAB'\n", "Zo\xC3\xAB"},
      {"[broker]\nbase_url = \"u\"\npassword = \"a\\\"\xC2\xA1\" # \xC2\xA1\n", "a\"\xC2\xA1"},
      {"[broker]\nbase_url = \"u\"\n\"\xC3\xA9\" = 1\npassword = \"p\"\n", "p"},
      {"[broker]\nbase_url = \"u\"\nx = [\n  \"\xC3\xA9\", # \xC3\xA9\n  { k.\"\xC3\xA9\" = "
       "'\xC3\xA9' "
       "},\n]\npassword = \"p\"\n",
       "p"},
      {"[broker]\nbase_url = \"u\"\npassword = \"\"\"\\\n  x\xC2\xA7\"\"\"\"\n", "x\xC2\xA7\""},
      {"[broker]\nbase_url = \"u\"\npassword = '''\\\n\xC2\xA7'''''\n", "\\\n\xC2\xA7''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = read_config_toml(c.text);
    ASSERT_TRUE(config.ok()) << config.error().message();
    EXPECT_EQ(config->broker.password, c.password);
  }
}

}  // namespace
}  // namespace quorvane
