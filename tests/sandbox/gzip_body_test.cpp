/*
 * Checks gzip compression by inflating the result with zlib itself, and checks which
 * Accept-Encoding headers count as accepting gzip.
 */
#include "gzip_body.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace quorvane::sandbox {
namespace {

std::string gunzip(const std::string& data) {
  z_stream stream{};
  // 15 is the largest window; adding 16 makes zlib expect a gzip header instead of its own.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out(1 << 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // There is a single call, so the whole text has to fit the 64 KiB buffer to reach Z_STREAM_END.
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

TEST(GzipBody, CompressedTextInflatesBack) {
  const std::string text =
      "{\"loginInfoTO\":{\"successful\":true}} caf\xc3\xa9 " + std::string(500, 'x');
  auto compressed = gzip_compress(text);
  ASSERT_TRUE(compressed.has_value());
  EXPECT_EQ(compressed->substr(0, 2), "\x1f\x8b");
  EXPECT_LT(compressed->size(), text.size());
  EXPECT_EQ(gunzip(*compressed), text);
}

TEST(GzipBody, AcceptEncodingNamesGzip) {
  struct Case {
    const char* header;
    bool accepted;
  };
  // The name must match as a whole but in either case, and a weight of zero refuses it.
  const Case cases[] = {
      {"gzip, deflate, br, zstd", true},
      {"br, GZIP", true},
      {"gzip;q=0.5", true},
      {"gzip;q=0", false},
      {"gzip; q=0.0", false},
      {"deflate, br", false},
      {"", false},
      {"x-gzip", false},
      {"identity", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accepts_gzip(c.header), c.accepted) << c.header;
  }
}

}  // namespace
}  // namespace quorvane::sandbox
