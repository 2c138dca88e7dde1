// libcurl on Windows: linked into the program.
#include "net/curl_library.hpp"

namespace quorvane {

Result<const CurlLibrary*> open_curl_library() {
  // Positional initialisation: the entries must stay in the order in which CurlLibrary declares
  // its fields, with ssl_options last.
  static const CurlLibrary curl{
      ::curl_easy_init,      ::curl_easy_cleanup,  ::curl_easy_reset,    ::curl_easy_setopt,
      ::curl_easy_perform,   ::curl_easy_getinfo,  ::curl_easy_strerror, ::curl_slist_append,
      ::curl_slist_free_all, CURLSSLOPT_NATIVE_CA,
  };
  // Must succeed before the table is handed out, since handles are created from it.
  if (::curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return BrokerError::http("libcurl could not be initialised");
  }
  return &curl;
}

}  // namespace quorvane
