#pragma once

namespace quorvane {

// Initialises OpenSSL once, without its exit-time cleanup: connector threads
// are never joined and may still hold TLS state while the process ends.
void init_tls_library();

}  // namespace quorvane
