/*
 * Gives tests readable names for push messages and broker events, and builds or decodes the text
 * that they feed in. Names come from the active variant alternative. Decoding runs in two stages,
 * envelope first and then the typed message.
 */
#include "push_test_support.hpp"

#include <gtest/gtest.h>

#include <array>

#include "dxtrade/push/ws_envelope.hpp"
#include "text/utf8.hpp"

namespace quorvane::testing_support {

std::string kind_name(const PushMessage& message) {
  // index() picks the name, so this order must match the order of the alternatives in PushMessage.
  // An extra name fails to compile, but a lacking one leaves a null pointer that must not reach
  // std::string.
  static constexpr std::array<const char*, std::variant_size_v<PushMessage>> kNames = {
      "Accounts",
      "AccountSwitched",
      "AccountMetrics",
      "Orders",
      "Positions",
      "Instruments",
      "Quotes",
      "Trades",
      "Summaries",
      "ShortLocateDestinations",
      "ShortLocateUpdate",
      "ShortLocateOrders",
      "DefaultRoutes",
      "Unhandled"};
  return kNames[message.index()];
}

std::string kind_name(const BrokerEvent& event) {
  static constexpr std::array<const char*, std::variant_size_v<BrokerEvent>> kNames = {
      "Accounts",
      "AccountSwitched",
      "AccountMetrics",
      "Orders",
      "Positions",
      "Instruments",
      "PriceUpdate",
      "ShortLocateDestinations",
      "ShortLocateUpdate",
      "DefaultRoutes",
      "Idle"};
  return kNames[event.index()];
}

std::string framed(const std::string& message) {
  // The count is not in bytes: "é" takes two bytes in UTF-8 but one UTF-16 unit, so it is framed
  // as "1|é".
  return std::to_string(utf16_length(message)) + "|" + message;
}

PushMessage decode(const std::string& envelope_json) {
  Result<WsEnvelope> envelope = parse_ws_envelope(envelope_json);
  if (!envelope) {
    // ADD_FAILURE marks the test as failed without stopping it, so a message still has to be
    // returned.
    ADD_FAILURE() << envelope_json << ": " << envelope.error().message();
    return push::Unhandled{};
  }
  return decode_push_message(std::move(*envelope));
}

}  // namespace quorvane::testing_support
