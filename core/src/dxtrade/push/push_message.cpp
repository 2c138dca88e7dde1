/*
 * Decodes the JSON body of an envelope into the push message that its type text selects.
 * decode_push_message finds the type in kDecoders and calls the function beside it, which reads
 * the body into a record through accept and moves the result into a message. Where that read
 * fails, the decoder hands the type and body on as push::Unhandled, so both must stay intact until
 * the read has succeeded. orders_message is separate so that orders decoded elsewhere get the same
 * normalisation.
 */
#include "dxtrade/push/push_message.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "debug/debug_switch.hpp"
#include "dxtrade/push/price_quotes.hpp"
#include "dxtrade/push/pushed_orders.hpp"
#include "dxtrade/push/short_locate_records.hpp"
#include "dxtrade/push/ws_diagnostics.hpp"
#include "models/json_fields.hpp"
#include "models/record_json.hpp"
#include "state/debug_form.hpp"

namespace quorvane {

namespace {

bool debugging() {
  return debug_enabled(DebugArea::Push);
}

// Moves the type and body out, so this must be the last use of the envelope. Its account id is not
// carried over.
PushMessage unhandled(WsEnvelope& envelope) {
  return push::Unhandled{std::move(envelope.type), std::move(envelope.body)};
}

// Called before the body is read, so that a body which then fails to decode has still been logged.
// The JSON is turned into text only while the switch is on.
void write_raw_body(std::string_view type, const nlohmann::json& body) {
  if (debugging()) {
    write_ws_line(fmt::format("{} raw body: {}", type, compact_json(body)));
  }
}

// The value a body reader gave, or nothing after writing the line
// "Failed to parse {what}: {error}" while the switch is on.
template <typename T>
std::optional<T> accept(Result<T> read, std::string_view what) {
  if (read) {
    return std::move(*read);
  }
  if (debugging()) {
    write_ws_line(fmt::format("Failed to parse {}: {}", what, read.error().message()));
  }
  return std::nullopt;
}

PushMessage decode_accounts(WsEnvelope& envelope) {
  auto body = accept(read_record<AccountsBody>(envelope.body), "ACCOUNTS body");
  if (!body) {
    return unhandled(envelope);
  }
  return push::Accounts{std::move(body->currentAccount), std::move(body->availableAccounts)};
}

// Gives no Unhandled, unlike the other decoders. A body that is not an object, or whose accountId
// is missing or not a string, becomes a switch to the empty id; {"accountId": 42} is such a case.
PushMessage decode_account_switched(WsEnvelope& envelope) {
  std::string id;
  if (envelope.body.is_object()) {
    const auto& members = envelope.body.get_ref<const nlohmann::json::object_t&>();
    if (const auto found = members.find("accountId");
        found != members.end() && found->second.is_string()) {
      id = found->second.get_ref<const std::string&>();
    }
  }
  if (debugging()) {
    write_ws_line(fmt::format("ACCOUNT_SWITCHED to {}", id));
  }
  return push::AccountSwitched{std::move(id)};
}

PushMessage decode_account_metrics(WsEnvelope& envelope) {
  auto body = accept(read_record<AccountMetricsBody>(envelope.body), "ACCOUNT_METRICS body");
  // A body that reads well but has no allMetrics is treated like an unreadable one, except that
  // accept writes no line for it.
  if (!body || !body->allMetrics) {
    return unhandled(envelope);
  }
  return push::AccountMetrics{*body->allMetrics, envelope_account_text(envelope)};
}

PushMessage decode_orders(WsEnvelope& envelope) {
  write_raw_body("ORDERS", envelope.body);
  auto orders = accept(read_records<Order>(envelope.body), "ORDERS body");
  if (!orders) {
    return unhandled(envelope);
  }
  return orders_message(envelope_account_text(envelope), std::move(*orders));
}

PushMessage decode_positions(WsEnvelope& envelope) {
  write_raw_body("POSITIONS", envelope.body);
  auto positions = accept(read_records<Position>(envelope.body), "POSITIONS body");
  if (!positions) {
    return unhandled(envelope);
  }
  return push::Positions{envelope_account_text(envelope), std::move(*positions)};
}

PushMessage decode_quotes(WsEnvelope& envelope) {
  const auto wires = accept(read_records<QuoteWire>(envelope.body), "QUOTE body");
  if (!wires) {
    return unhandled(envelope);
  }
  return push::Quotes{quotes_from(*wires)};
}

PushMessage decode_trades(WsEnvelope& envelope) {
  const auto wires = accept(read_records<TradeWire>(envelope.body), "TRADE body");
  if (!wires) {
    return unhandled(envelope);
  }
  return push::Trades{quotes_from(*wires)};
}

// The rows are read only to see whether they can be: the result is tested and dropped. A good body
// gives a Summaries with no quotes, which later makes no events.
PushMessage decode_summaries(WsEnvelope& envelope) {
  if (!accept(read_records<SummaryWire>(envelope.body), "SUMMARY body")) {
    return unhandled(envelope);
  }
  return push::Summaries{};
}

PushMessage decode_short_locate_destinations(WsEnvelope& envelope) {
  auto body = accept(read_record<ShortLocateDestinationsBody>(envelope.body),
                     "SHORT_LOCATE_DESTINATIONS body");
  if (!body) {
    return unhandled(envelope);
  }
  return push::ShortLocateDestinations{std::move(body->destinationCodes)};
}

// The conversion of an order record cannot fail, unlike that of an update, so the message holds
// one locate per wire record, in the same order.
PushMessage decode_short_locate_orders(WsEnvelope& envelope) {
  write_raw_body("SHORT_LOCATE_ORDER", envelope.body);
  const auto wires =
      accept(read_records<ShortLocateOrderWire>(envelope.body), "SHORT_LOCATE_ORDER body");
  if (!wires) {
    return unhandled(envelope);
  }
  push::ShortLocateOrders message;
  message.locates.reserve(wires->size());
  for (const ShortLocateOrderWire& wire : *wires) {
    message.locates.push_back(to_short_locate(wire));
  }
  return message;
}

// Shared by four types in kDecoders, so the log texts are built from envelope.type instead of a
// fixed name.
PushMessage decode_short_locate_update(WsEnvelope& envelope) {
  write_raw_body(envelope.type, envelope.body);
  const auto body = accept(read_record<ShortLocateUpdateBody>(envelope.body),
                           fmt::format("{} body", envelope.type));
  if (!body) {
    return unhandled(envelope);
  }
  // The body can be read and still not be convertible: to_short_locate gives nothing when both id
  // and requestId are absent.
  std::optional<ShortLocate> locate = to_short_locate(*body);
  if (!locate) {
    if (debugging()) {
      // Written before unhandled is called, since that moves the type out of the envelope.
      write_ws_line(fmt::format("Failed to convert {} body to ShortLocateRequest", envelope.type));
    }
    return unhandled(envelope);
  }
  return push::ShortLocateUpdate{std::move(*locate)};
}

PushMessage decode_instruments(WsEnvelope& envelope) {
  auto instruments = accept(read_records<Instrument>(envelope.body), "INSTRUMENTS body");
  if (!instruments) {
    return unhandled(envelope);
  }
  return push::Instruments{std::move(*instruments)};
}

PushMessage decode_default_routes(WsEnvelope& envelope) {
  auto body =
      accept(read_record<DefaultRoutesBody>(envelope.body), "ZARO_DEFAULT_BROKERAGE_ROUTING");
  if (!body) {
    return unhandled(envelope);
  }
  if (debugging()) {
    // Logged first, because the return moves the routes out of the body.
    write_ws_line(fmt::format("DEFAULT_ROUTES: {}", debug_form(body->defaultRoutes)));
  }
  return push::DefaultRoutes{std::move(body->defaultRoutes)};
}

// One row of the dispatch table. A plain function pointer is enough, as the decoders keep no
// state, and it lets the table be constexpr.
struct Decoder {
  std::string_view type;
  PushMessage (*decode)(WsEnvelope& envelope);
};

// The array takes its size from the rows, so adding one needs no count changed. SHORT_LOCATE_ORDER
// has its own decoder because its body is a list of records, while the four types after it carry a
// single record.
constexpr std::array kDecoders = {
    Decoder{"ACCOUNTS", decode_accounts},
    Decoder{"ACCOUNT_SWITCHED", decode_account_switched},
    Decoder{"ACCOUNT_METRICS", decode_account_metrics},
    Decoder{"ORDERS", decode_orders},
    Decoder{"POSITIONS", decode_positions},
    Decoder{"QUOTE", decode_quotes},
    Decoder{"TRADE", decode_trades},
    Decoder{"SUMMARY", decode_summaries},
    Decoder{"SHORT_LOCATE_DESTINATIONS", decode_short_locate_destinations},
    Decoder{"SHORT_LOCATE_ORDER", decode_short_locate_orders},
    Decoder{"SHORT_LOCATE_UPDATE", decode_short_locate_update},
    Decoder{"SHORT_LOCATE_QUOTE", decode_short_locate_update},
    Decoder{"SHORT_LOCATE_STATUS", decode_short_locate_update},
    Decoder{"SHORT_LOCATE_REQUEST", decode_short_locate_update},
    Decoder{"INSTRUMENTS", decode_instruments},
    Decoder{"ZARO_DEFAULT_BROKERAGE_ROUTING", decode_default_routes},
};

}  // namespace

// An order without an account takes the given one; if that text is empty, the order's account
// stays unset.
PushMessage orders_message(std::string account, std::vector<Order> orders) {
  // Must run before the return, which moves both `orders` and `account` away.
  normalise_pushed_orders(orders, account);
  return push::Orders{std::move(account), std::move(orders)};
}

// Owns the envelope and lends it to the decoder, which may empty it.
PushMessage decode_push_message(WsEnvelope envelope) {
  for (const Decoder& decoder : kDecoders) {
    // Compares the whole text and its case, so "orders" matches no row and ends as Unhandled.
    if (decoder.type == envelope.type) {
      return decoder.decode(envelope);
    }
  }
  return unhandled(envelope);
}

}  // namespace quorvane
