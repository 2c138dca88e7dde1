// libcurl on POSIX systems: loaded on first use.
#include <dlfcn.h>

#include <string>

#include "net/curl_library.hpp"

namespace quorvane {

namespace {

// The runtime name of libcurl 7.x and 8.x (soname version 4).
constexpr const char* kLibraryName = "libcurl.so.4";

// Looks up one exported function and stores it under the field's own type, deduced from the
// argument. False means the name is absent; the field is then null.
template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

Result<const CurlLibrary*> open_curl_library() {
  // Never closed: handles and OpenSSL state live until the process ends.
  void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror can return null, so the library's name stands in as the reason.
    const char* reason = ::dlerror();
    return BrokerError::http(std::string("libcurl could not be loaded: ") +
                             (reason != nullptr ? reason : kLibraryName));
  }
  // Static, because callers keep the returned pointer for the rest of the process.
  static CurlLibrary curl;
  decltype(&::curl_global_init) global_init = nullptr;
  // The chain stops at the first missing name and leaves later fields null, so the table may be
  // handed out only when every lookup succeeded.
  const bool complete = resolve(library, "curl_global_init", global_init) &&
                        resolve(library, "curl_easy_init", curl.easy_init) &&
                        resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                        resolve(library, "curl_easy_reset", curl.easy_reset) &&
                        resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
                        resolve(library, "curl_easy_perform", curl.easy_perform) &&
                        resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                        resolve(library, "curl_easy_strerror", curl.easy_strerror) &&
                        resolve(library, "curl_slist_append", curl.slist_append) &&
                        resolve(library, "curl_slist_free_all", curl.slist_free_all);
  if (!complete) {
    return BrokerError::http(std::string(kLibraryName) + " lacks a function this program needs");
  }
  // Global initialisation has to come before the first easy handle. It runs inside
  // load_curl_library's static initialiser, so two threads cannot enter it together.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return BrokerError::http("libcurl could not be initialised");
  }
  return &curl;
}

}  // namespace quorvane
