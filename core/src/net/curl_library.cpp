/*
 * Runs the OpenSSL set-up and then the platform's libcurl loader once, keeping the outcome, an
 * error included.
 */
#include "net/curl_library.hpp"

#include "net/tls_library.hpp"

namespace quorvane {

Result<const CurlLibrary*> load_curl_library() {
  static const Result<const CurlLibrary*> library = [] {
    init_tls_library();
    return open_curl_library();
  }();
  return library;
}

}  // namespace quorvane
