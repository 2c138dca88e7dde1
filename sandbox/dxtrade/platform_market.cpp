// Symbol search, instrument details and the instrument and quote
// subscriptions of the sandbox platform.
#include "dxtrade/platform.hpp"
#include "dxtrade/request_values.hpp"
#include "text/case_mapping.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {

using nlohmann::json;

}  // namespace

// Answers symbol lookups and subscriptions from the scenario's fixed lists of instruments and
// quotes. Search and details put their result in the HTTP reply itself, while the two subscribe
// requests give a short acknowledgement and send the data through push_after to the session's push
// connections. No subscription is recorded here: a request pushes the matching data once, and
// repeating it pushes the data again.
HttpReply Platform::suggest(const HttpRequest& request) {
  const std::string text = ascii_to_lower(request.query_value("text").value_or(""));
  json suggests = json::array();
  for (const auto& known : scenario_.instruments) {
    const auto symbol = known.is_object() ? string_member(known, "symbol") : std::nullopt;
    // The match is on the start of the symbol, ignoring ASCII case: "aa" finds "AAPL". An empty
    // text matches each instrument that has a symbol.
    if (!symbol || !ascii_to_lower(*symbol).starts_with(text)) {
      continue;
    }
    json suggestion = {{"name", *symbol}};
    for (const char* key : {"id", "description", "type"}) {
      if (known.contains(key)) {
        suggestion[key] = known[key];
      }
    }
    suggests.push_back(std::move(suggestion));
  }
  return json_reply(200, json{{"suggests", std::move(suggests)}}.dump());
}

HttpReply Platform::instrument_info(const HttpRequest& request) {
  const std::string symbol = request.query_value("symbol").value_or("");
  if (const json* known = instrument(symbol)) {
    return json_reply(200, known->dump());
  }
  return error_reply(404, "INSTRUMENT_NOT_FOUND", "No instrument " + symbol);
}

HttpReply Platform::subscribe_instruments(const HttpRequest& request,
                                          const std::string& session_id) {
  const auto body = json_object_body(request);
  const auto symbols = body ? string_list_member(*body, "instruments") : std::nullopt;
  if (!symbols) {
    return error_reply(400, "BAD_REQUEST", "{\"instruments\":[symbol,...]} expected");
  }
  json instruments = json::array();
  for (const auto& symbol : *symbols) {
    // Unknown symbols are passed over without an error, and a symbol listed twice is pushed twice.
    if (const json* known = instrument(symbol)) {
      instruments.push_back(*known);
    }
  }
  // The reply echoes the requested symbols, unknown ones included; the push holds just the known
  // instruments.
  HttpReply reply = json_reply(200, json{{"instruments", *symbols}}.dump());
  if (!instruments.empty()) {
    push_after(reply, session_id, {envelope("INSTRUMENTS", json(), instruments)});
  }
  return reply;
}

HttpReply Platform::subscribe_market_data(const HttpRequest& request,
                                          const std::string& session_id) {
  const auto body = json_object_body(request);
  const auto added = body ? string_list_member(*body, "symbolsToAdd") : std::nullopt;
  const auto removed = body ? string_list_member(*body, "symbolsToRemove") : std::nullopt;
  // Both lists must be readable, even for a request that is about one of them.
  if (!added || !removed) {
    return error_reply(400, "BAD_REQUEST",
                       "{\"symbolsToAdd\":[...],\"symbolsToRemove\":[...]} expected");
  }
  std::vector<PushMessage> quotes;
  for (const auto& symbol : *added) {
    for (const auto& quote : scenario_.quotes) {
      // The null default makes a quote without a symbol compare unequal instead of throwing.
      if (quote.is_object() && quote.value("symbol", json()) == symbol) {
        quotes.push_back(envelope("QUOTE", json(), json::array({quote})));
      }
    }
  }
  HttpReply reply = json_reply(200, "{}");
  push_after(reply, session_id, quotes);
  return reply;
}

}  // namespace quorvane::sandbox::dxtrade
