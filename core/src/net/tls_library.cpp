/*
 * Sets up OpenSSL inside a function-local static, so repeated or concurrent calls run the set-up
 * once.
 */
#include "net/tls_library.hpp"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

namespace quorvane {

void init_tls_library() {
  static const bool initialised = [] {
    // Has to come first, since OPENSSL_init_ssl would otherwise register the exit-time cleanup
    // itself.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return OPENSSL_init_ssl(0, nullptr) == 1;
  }();
  static_cast<void>(initialised);
}

}  // namespace quorvane
