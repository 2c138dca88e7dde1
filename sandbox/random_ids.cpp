#include "random_ids.hpp"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace quorvane::sandbox {

namespace {

std::vector<unsigned char> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // Without a working generator no session id would be safe to hand out.
    throw std::runtime_error("OpenSSL random generator failed");
  }
  return bytes;
}

}  // namespace

std::string random_hex(std::size_t byte_count) {
  std::string text;
  for (unsigned char byte : random_bytes(byte_count)) {
    text += fmt::format("{:02x}", byte);
  }
  return text;
}

}  // namespace quorvane::sandbox
