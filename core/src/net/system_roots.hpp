#pragma once

#include <openssl/ssl.h>

#include "broker/result.hpp"

namespace quorvane {

// Makes `context` trust the system's root certificates (one file per
// platform): OpenSSL's default paths on POSIX systems (which honour
// SSL_CERT_FILE and SSL_CERT_DIR), the Windows root store (the user's and
// the machine's) on Windows. The error's message is the reason alone.
Result<void> trust_system_roots(SSL_CTX* context);

}  // namespace quorvane
