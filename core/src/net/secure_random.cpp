/*
 * Draws random bytes from OpenSSL once it is initialised, and aborts the process instead of
 * returning a failure.
 */
#include "net/secure_random.hpp"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "net/tls_library.hpp"

namespace quorvane {

void fill_secure_random(unsigned char* data, std::size_t size) {
  init_tls_library();
  // RAND_bytes takes an int, so a larger size is refused before the cast could alter it.
  if (size > INT_MAX || RAND_bytes(data, static_cast<int>(size)) != 1) {
    std::fputs("fatal: the system random generator failed\n", stderr);
    std::abort();
  }
}

}  // namespace quorvane
