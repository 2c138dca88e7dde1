/*
 * Sends HTTP requests through one reusable libcurl handle and returns the answer's status, final
 * URL, headers and body. Creating a client loads libcurl first, and everything after that reaches
 * libcurl through the loaded function table. Each send takes the client's lock, resets the handle,
 * sets every option afresh, runs the transfer on the calling thread and lets two callbacks fill
 * the response. A failed transfer becomes an error that tells whether the request had already gone
 * out.
 */
#include "net/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "net/curl_library.hpp"

namespace quorvane {

namespace {

// Only reached once load_curl_library() has succeeded.
const CurlLibrary& curl_library() {
  return *load_curl_library().value();
}

struct CurlHandleDeleter {
  void operator()(CURL* handle) const { curl_library().easy_cleanup(handle); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_library().slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// libcurl may call this many times for one body. Returning a count other than the one it passed in
// would make it abort the transfer.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Keeps the headers of the last answer only: redirects and interim answers
// start a new status line.
std::size_t collect_header(char* data, std::size_t size, std::size_t count, void* target) {
  auto& headers = *static_cast<HeaderList*>(target);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    headers.clear();
    return line.size();
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    headers.emplace_back(trim_whitespace(line.substr(0, colon)),
                         trim_whitespace(line.substr(colon + 1)));
  }
  return line.size();
}

// A variable that is set but empty counts as unset.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

// The listed headers in order; "Name:" entries keep libcurl from adding its
// own Accept, Accept-Encoding, Content-Type or Expect header.
std::optional<CurlList> curl_header_list(const HeaderList& headers) {
  CurlList list;
  const auto append = [&list](const std::string& line) {
    // A failed append returns null and leaves the old list intact, still owned by `list` and freed
    // when the function returns.
    curl_slist* extended = curl_library().slist_append(list.get(), line.c_str());
    if (extended == nullptr) {
      return false;
    }
    // The returned head already includes the old entries, so ownership is released first; reset
    // alone would free the nodes it is about to hold.
    static_cast<void>(list.release());
    list.reset(extended);
    return true;
  };
  for (const auto& [name, value] : headers) {
    // "Name;" is how libcurl sends a header whose value is empty.
    if (!append(value.empty() ? name + ";" : name + ": " + value)) {
      return std::nullopt;
    }
  }
  // An entry with nothing after its colon removes libcurl's default. With only "accept" listed,
  // the loop adds "Accept-Encoding:", "Content-Type:" and "Expect:" and leaves the caller's entry
  // alone.
  for (const char* own : {"Accept", "Accept-Encoding", "Content-Type", "Expect"}) {
    const bool listed = std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
      return equals_ignoring_case(header.first, own);
    });
    if (!listed && !append(std::string(own) + ":")) {
      return std::nullopt;
    }
  }
  return list;
}

}  // namespace

struct HttpClient::Impl {
  std::mutex mutex;
  CurlHandle handle;
  std::string user_agent;
  HttpSettings settings;
  // Both variables are read when the client is created; later changes to the environment do not
  // reach it.
  std::optional<std::string> ca_file = environment("SSL_CERT_FILE");
  std::optional<std::string> ca_dir = environment("SSL_CERT_DIR");
};

Result<HttpClient> HttpClient::create(const std::string& user_agent, const HttpSettings& settings) {
  // This check is what allows curl_library() to take the value unconditionally from here on, also
  // in the deleters.
  auto library = load_curl_library();
  if (!library) {
    return library.error();
  }
  auto impl = std::make_unique<Impl>();
  impl->handle.reset((*library)->easy_init());
  if (!impl->handle) {
    return BrokerError::http("libcurl could not create a handle");
  }
  impl->user_agent = user_agent;
  impl->settings = settings;
  return HttpClient(std::move(impl));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
HttpClient::~HttpClient() = default;

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  // Held for the whole transfer, since a libcurl handle serves one thread at a time.
  std::lock_guard lock(impl_->mutex);
  CURL* curl = impl_->handle.get();
  const CurlLibrary& lib = curl_library();
  // Options of the previous request must not leak into this one; the
  // connection cache survives a reset.
  lib.easy_reset(curl);

  // libcurl keeps a pointer to this list without copying it, so it must live until the transfer is
  // over.
  auto header_list = curl_header_list(request.headers);
  if (!header_list) {
    return BrokerError::http("out of memory building the request headers");
  }

  HttpResponse response;
  // Starts empty, so an empty text after a failure shows that libcurl wrote no details.
  char error_text[CURL_ERROR_SIZE] = {};
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.redirects == Redirects::Follow ? 1L : 0L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for timeouts, which would disturb other threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(impl_->settings.connect_timeout.count()));
  lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                  static_cast<long>(impl_->settings.stall_timeout.count()));
  lib.easy_setopt(curl, CURLOPT_USERAGENT, impl_->user_agent.c_str());
  lib.easy_setopt(curl, CURLOPT_HTTPHEADER, header_list->get());
  // Our own Accept-Encoding header goes out; this only turns decoding on.
  lib.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (lib.ssl_options != 0) {
    lib.easy_setopt(curl, CURLOPT_SSL_OPTIONS, lib.ssl_options);
  }
  if (impl_->ca_file) {
    lib.easy_setopt(curl, CURLOPT_CAINFO, impl_->ca_file->c_str());
  }
  if (impl_->ca_dir) {
    lib.easy_setopt(curl, CURLOPT_CAPATH, impl_->ca_dir->c_str());
  }
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);

  switch (request.method) {
    case HttpMethod::Get:
      lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Delete:
      // After the reset the handle is set for GET, so only the verb changes and no body is sent.
      lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case HttpMethod::Put:
      lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
      // The POST options below supply the body, while the custom verb set above replaces "POST" on
      // the request line.
      [[fallthrough]];
    case HttpMethod::Post:
      // The explicit size keeps libcurl from measuring with strlen, which would cut a body at its
      // first zero byte. The body itself is not copied and must outlive the transfer.
      lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(request.body.size()));
      lib.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
      break;
  }

  const CURLcode code = lib.easy_perform(curl);
  if (code != CURLE_OK) {
    std::string description =
        error_text[0] != '\0' ? std::string(error_text) : std::string(lib.easy_strerror(code));
    // libcurl counts a request once it has gone out whole.
    long request_bytes = 0;
    lib.easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &request_bytes);
    return request_bytes > 0 ? BrokerError::http_unanswered(std::move(description))
                             : BrokerError::http(std::move(description));
  }
  lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective_url = nullptr;
  lib.easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective_url);
  // The URL's memory belongs to the handle, so it is copied before the handle is used again.
  response.url = effective_url != nullptr ? effective_url : request.url;
  return response;
}

}  // namespace quorvane
