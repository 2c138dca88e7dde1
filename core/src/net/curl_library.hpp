#pragma once

#include <curl/curl.h>

#include "broker/result.hpp"

namespace quorvane {

// The libcurl entry points the HTTP client uses (one file per platform). On
// POSIX systems libcurl is loaded on first use instead of being linked, so
// runs that never speak HTTP (Interactive Brokers) do not map it and its
// dependency tree, several megabytes of resident memory. On Windows it is
// linked into the program.
struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  // CURLOPT_SSL_OPTIONS bits every TLS request needs here: on Windows, to
  // trust the system's root store (imported into OpenSSL by libcurl).
  long ssl_options = 0;
};

// Loads and initialises libcurl once per process; later calls give the same
// table, or the same error.
Result<const CurlLibrary*> load_curl_library();

// The platform's part of loading, called once by load_curl_library after
// OpenSSL is initialised: finds and initialises libcurl.
Result<const CurlLibrary*> open_curl_library();

}  // namespace quorvane
