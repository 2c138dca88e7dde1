#pragma once

#include <string>
#include <string_view>

#include "broker/result.hpp"
#include "net/header_list.hpp"

namespace quorvane {

// A fresh Sec-WebSocket-Key: 16 bytes from the cryptographic generator in
// standard Base64 (24 characters).
std::string make_websocket_key();

// The Sec-WebSocket-Accept value a server must answer the key with.
std::string websocket_accept_for(std::string_view key);

// The upgrade request: "GET target HTTP/1.1", the headers exactly in the
// given order, then the key. Fails with the reason a header cannot be sent.
Result<std::string> build_upgrade_request(const std::string& target, const HeaderList& headers,
                                          const std::string& key);

}  // namespace quorvane
