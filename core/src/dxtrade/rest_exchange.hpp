#pragma once

#include <string>
#include <string_view>

#include "broker/result.hpp"
#include "dxtrade/dxtrade_broker.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// Sends one REST request of the session with the XHR header set built at
// this moment (the cookie-jar lock is held only while building it).
Result<HttpResponse> send_xhr(DxTradeBroker& broker, HttpMethod method, std::string url,
                              std::string body = {});

// What an operation that returns the reply text returns: the body of an
// answer below 400; map_http_failure for an error status; the client's
// error for an exchange without an answer.
Result<std::string> reply_text(Result<HttpResponse> exchange);

// A server reply as the diagnostic lines of the requests quote it: at most
// its first 500 characters.
std::string quoted_reply(std::string_view body);

}  // namespace quorvane
