#pragma once

#include <curl/curl.h>

#include "broker/result.hpp"

namespace quorvane {

// The libcurl entry points the HTTP client uses. libcurl is loaded on first
// use instead of being linked, so runs that never speak HTTP (Interactive
// Brokers) do not map it and its dependency tree, several megabytes of
// resident memory.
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
};

// Loads and initialises libcurl once per process; later calls give the same
// table, or the same error.
Result<const CurlLibrary*> load_curl_library();

}  // namespace quorvane
