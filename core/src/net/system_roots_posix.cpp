/*
 * Makes an OpenSSL context trust the default certificate locations, reporting a failure with
 * OpenSSL's own error text.
 */
#include <openssl/err.h>

#include "net/system_roots.hpp"

namespace quorvane {

Result<void> trust_system_roots(SSL_CTX* context) {
  if (SSL_CTX_set_default_verify_paths(context) != 1) {
    char reason[256];
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    return BrokerError::websocket(reason);
  }
  return {};
}

}  // namespace quorvane
