#include "dxtrade/request_id.hpp"

#include "net/random_uuid.hpp"

namespace quorvane {

namespace {

// The bytes as one big-endian number, modulo 9000, digit by digit.
unsigned modulo_9000(const UuidBytes& bytes) {
  unsigned remainder = 0;
  for (const unsigned char byte : bytes) {
    remainder = (remainder * 256 + byte) % 9000;
  }
  return remainder;
}

}  // namespace

std::string make_request_id(std::string_view suffix) {
  const unsigned number = modulo_9000(random_uuid_v4_bytes()) + 1000;
  return "gwt-uid-" + std::to_string(number) + "-" + std::string(suffix);
}

}  // namespace quorvane
