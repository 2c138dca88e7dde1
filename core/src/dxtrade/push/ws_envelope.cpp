/*
 * Turns the text of one push message into a WsEnvelope in two steps: parse_json_strict builds the
 * whole JSON value, then read_object or read_array takes the envelope out of it, depending on its
 * shape. The readers get the parsed value by mutable reference and leave moved-from members
 * behind, so nothing may use that value afterwards.
 */
#include "dxtrade/push/ws_envelope.hpp"

#include <utility>

#include "models/json_fields.hpp"
#include "models/strict_json.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

constexpr std::string_view kExpecting = "struct WsEnvelope";

// The members are moved out of the parsed value: a body may hold thousands of
// records, and copying it would cost as much as parsing it.
Result<WsEnvelope> read_object(json::object_t& members) {
  WsEnvelope envelope;
  std::string error;
  const auto type = members.find("type");
  if (type == members.end()) {
    return BrokerError::json(json_fields::missing_field("type"));
  }
  if (!json_fields::Text::read(type->second, envelope.type, error)) {
    return BrokerError::json(std::move(error));
  }
  // An explicit null and a missing key both leave a null accountId; the same holds for body below.
  if (const auto account = members.find("accountId"); account != members.end()) {
    envelope.accountId = std::move(account->second);
  }
  if (const auto body = members.find("body"); body != members.end()) {
    envelope.body = std::move(body->second);
  }
  return envelope;
}

Result<WsEnvelope> read_array(json::array_t& values) {
  // An array with one element passes and leaves accountId and body null; an empty one or one of
  // four elements fails with its actual length in the error.
  if (values.empty() || values.size() > 3) {
    return BrokerError::json(
        json_fields::invalid_length(values.size(), std::string(kExpecting) + " with 3 elements"));
  }
  WsEnvelope envelope;
  std::string error;
  if (!json_fields::Text::read(values[0], envelope.type, error)) {
    return BrokerError::json(std::move(error));
  }
  if (values.size() > 1) {
    envelope.accountId = std::move(values[1]);
  }
  if (values.size() > 2) {
    envelope.body = std::move(values[2]);
  }
  return envelope;
}

}  // namespace

Result<WsEnvelope> parse_ws_envelope(std::string_view text) {
  Result<json> parsed = parse_json_strict(text);
  if (!parsed) {
    return std::move(parsed).error();
  }
  json& value = *parsed;
  if (value.is_object()) {
    // get_ref hands out the stored object without a copy and throws on another type, so the
    // is_object test has to come first.
    return read_object(value.get_ref<json::object_t&>());
  }
  if (value.is_array()) {
    return read_array(value.get_ref<json::array_t&>());
  }
  return BrokerError::json(json_fields::invalid_type(value, kExpecting));
}

std::string envelope_account_text(const WsEnvelope& envelope) {
  return json_fields::json_as_text(envelope.accountId);
}

}  // namespace quorvane
