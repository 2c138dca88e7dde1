#pragma once

#include <array>
#include <string>

namespace quorvane {

using UuidBytes = std::array<unsigned char, 16>;

// Random version-4 UUID bytes (RFC 4122 variant) from the cryptographic
// generator of secure_random.hpp.
UuidBytes random_uuid_v4_bytes();

// The bytes written 8-4-4-4-12 in lower-case hex.
std::string uuid_text(const UuidBytes& bytes);

// A random version-4 UUID as text.
std::string random_uuid_v4();

}  // namespace quorvane
