/*
 * Checks the encoding of a list of byte strings, in which each field is its length, a colon, the
 * bytes and a comma.
 */
#include "config/keyring_protocol.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(KeyringProtocolTest, FieldsOfAnyBytesComeBackUnchanged) {
  // The explicit length 3 keeps the bytes after the NUL. "1:x," looks like an encoded field, but
  // its length prefix makes it plain data.
  const std::vector<std::string> fields = {"set", "", std::string("a\0b", 3), "1:x,", "é€🙂"};
  const std::string text = encode_fields(fields);
  EXPECT_EQ(text.substr(0, 10), "3:set,0:,3");
  EXPECT_EQ(decode_fields(text), fields);
  EXPECT_EQ(decode_fields(""), std::vector<std::string>{});
}

TEST(KeyringProtocolTest, TextThatIsNotAWholeListIsRefused) {
  // Among these are a missing comma, lengths too short or too long for the data, and a length too
  // large for an integer.
  for (const char* text : {"3:abc", "3:abcd,", "4:abc,", ":abc,", "x:abc,", "3abc,", "-1:a,",
                           "3:abc,2", "99999999999999999999999:a,"}) {
    EXPECT_EQ(decode_fields(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace quorvane
