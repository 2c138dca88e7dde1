/*
 * Makes version-4 UUIDs by overwriting six fixed bits in sixteen random bytes, and writes such
 * bytes as text.
 */
#include "net/random_uuid.hpp"

#include "net/secure_random.hpp"

namespace quorvane {

UuidBytes random_uuid_v4_bytes() {
  UuidBytes bytes = secure_random_bytes<16>();
  // The low four bits stay random: 0xB7 becomes 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return bytes;
}

std::string uuid_text(const UuidBytes& bytes) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // These are byte positions at two digits each, so the dash before byte 4 follows eight digits.
    // The 32 digits and 4 dashes make up the 36 characters reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      text.push_back('-');
    }
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string random_uuid_v4() {
  return uuid_text(random_uuid_v4_bytes());
}

}  // namespace quorvane
