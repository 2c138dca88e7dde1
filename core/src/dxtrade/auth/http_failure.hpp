#pragma once

#include <optional>
#include <string>

#include "broker/result.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// An answer with a status of 400 or more as an Http error:
// "HTTP {status} from {url}: {body}". Exchanges that got no answer at all
// already arrive from the client as Http errors with its description.
BrokerError map_http_failure(const HttpResponse& failed);

// The answer when its status is below 400, otherwise its mapped failure.
Result<HttpResponse> require_success(Result<HttpResponse> exchange);

// The client's own description of a failed exchange: its error text when no
// answer came, "HTTP status {status} from {url}" for an answer of 400 or more
// (the body left out); nothing when the exchange succeeded.
std::optional<std::string> failure_description(const Result<HttpResponse>& exchange);

}  // namespace quorvane
