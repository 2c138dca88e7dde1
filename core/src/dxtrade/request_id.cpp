#include "dxtrade/request_id.hpp"

#include <array>

#include "net/secure_random.hpp"

namespace quorvane {

namespace {

using UuidBytes = std::array<unsigned char, 16>;

UuidBytes random_uuid_bytes() {
  UuidBytes bytes = secure_random_bytes<16>();
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return bytes;
}

std::string uuid_text(const UuidBytes& bytes) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      text.push_back('-');
    }
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0F]);
  }
  return text;
}

// The bytes as one big-endian number, modulo 9000, digit by digit.
unsigned modulo_9000(const UuidBytes& bytes) {
  unsigned remainder = 0;
  for (const unsigned char byte : bytes) {
    remainder = (remainder * 256 + byte) % 9000;
  }
  return remainder;
}

}  // namespace

std::string random_uuid_v4() {
  return uuid_text(random_uuid_bytes());
}

std::string make_request_id(std::string_view suffix) {
  const unsigned number = modulo_9000(random_uuid_bytes()) + 1000;
  return "gwt-uid-" + std::to_string(number) + "-" + std::string(suffix);
}

}  // namespace quorvane
