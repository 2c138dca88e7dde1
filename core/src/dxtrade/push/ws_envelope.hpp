#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane {

// One message of the push stream before its body is decoded.
struct WsEnvelope {
  std::string type;
  nlohmann::json accountId;  // null when absent
  nlohmann::json body;       // null when absent; decoded once the type is known
};

// Reads the JSON text of one frame part as an envelope: an object with the
// string "type" and the optional "accountId" and "body" (other keys ignored),
// or an array of one to three of them in that order. A repeated key, a "type"
// that is missing or not a string, or anything after the value but white space
// fails with the JSON reader's error.
Result<WsEnvelope> parse_ws_envelope(std::string_view text);

// The envelope's "accountId" as text: null gives the empty text, a string
// itself, anything else its compact JSON text (an integer its digits).
std::string envelope_account_text(const WsEnvelope& envelope);

}  // namespace quorvane
