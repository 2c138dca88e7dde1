/*
 * Feeds login replies to read_login_reply and checks which become errors, of which kind and with
 * what message.
 */
#include "dxtrade/auth/login_answers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

// The brackets balance, as in "[[]]" for depth 2, so the depth is the one thing wrong with the
// text.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(LoginReply, SuccessOnlyWhenTheReplySaysSo) {
  // The message is compared as a prefix, which leaves the parser's own wording after "Failed to
  // read JSON: " open. The string "true" fails too: the field has to be a boolean.
  const struct {
    std::string reply;
    BrokerError::Kind kind;
    std::string message;
  } failures[] = {
      {R"({"loginInfoTO":{"successful":false}})", BrokerError::Kind::Login,
       R"(Login failed: {"loginInfoTO":{"successful":false}})"},
      {R"({"loginInfoTO":{"successful":"true"}})", BrokerError::Kind::Login,
       R"(Login failed: {"loginInfoTO":{"successful":"true"}})"},
      {"[]", BrokerError::Kind::Login, "Login failed: []"},
      {"<html>", BrokerError::Kind::Io, "Failed to read JSON: "},
      // Deep nesting is refused while reading instead of overflowing the
      // stack when the reply is quoted.
      {nested_arrays(200000), BrokerError::Kind::Io,
       "Failed to read JSON: JSON nested deeper than 512 levels"},
  };
  for (const auto& c : failures) {
    // Cut to 60 characters because the nested reply is 400000 characters long.
    SCOPED_TRACE(c.reply.substr(0, 60));
    const auto read = read_login_reply(c.reply);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind(), c.kind);
    EXPECT_TRUE(read.error().message().starts_with(c.message)) << read.error().message();
  }
  EXPECT_TRUE(read_login_reply(R"({"loginInfoTO":{"successful":true,"username":"demo"}})").ok());
}

}  // namespace
}  // namespace quorvane
