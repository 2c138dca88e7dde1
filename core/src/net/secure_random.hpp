#pragma once

#include <array>
#include <cstddef>

namespace quorvane {

// Fills the buffer from OpenSSL's cryptographic generator. A generator that
// cannot deliver ends the process: a predictable handshake key or frame mask
// must never go out.
void fill_secure_random(unsigned char* data, std::size_t size);

template <std::size_t N>
std::array<unsigned char, N> secure_random_bytes() {
  std::array<unsigned char, N> bytes{};
  fill_secure_random(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace quorvane
