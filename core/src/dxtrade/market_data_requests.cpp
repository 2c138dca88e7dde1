// The market-data operations of DxTradeBroker: symbol search, instrument
// details and the instrument and quote subscriptions.
#include <fmt/format.h>

#include <cstdio>

#include "debug/debug_switch.hpp"
#include "dxtrade/auth/http_failure.hpp"
#include "dxtrade/dxtrade_broker.hpp"
#include "dxtrade/rest_exchange.hpp"
#include "dxtrade/suggest_records.hpp"
#include "models/json_fields.hpp"
#include "models/record_json.hpp"
#include "models/strict_json.hpp"
#include "text/percent_encoding.hpp"

namespace quorvane {

namespace {

// Reads the reply body as one record of type T; anything else is Io.
template <typename T>
Result<T> read_reply(Result<HttpResponse> exchange) {
  // An error from reply_text is passed on as it is; the "Failed to read JSON" text marks only a
  // body that did not parse or did not fit T.
  auto text = reply_text(std::move(exchange));
  if (!text) {
    return std::move(text).error();
  }
  auto parsed = parse_json_strict(*text);
  if (!parsed) {
    return BrokerError::io("Failed to read JSON: " + parsed.error().message());
  }
  auto record = read_record<T>(*parsed);
  if (!record) {
    return BrokerError::io("Failed to read JSON: " + record.error().message());
  }
  return record;
}

// One best-effort subscription PUT with its "[tag]" lines: the request,
// then the reply or the failure. Nothing is returned.
struct SubscriptionLines {
  const char* tag;
  const char* response_label;
  const char* failed_label;
};

// The outcome shows up only on stderr, and only with REST debugging on, so a caller cannot tell an
// accepted subscription from a refused one.
void put_subscription(DxTradeBroker& broker, const std::string& url, const nlohmann::json& document,
                      const SubscriptionLines& lines) {
  const bool debug = debug_enabled(DebugArea::Rest);
  // The replace handler turns invalid UTF-8 in a symbol into U+FFFD; the default handler would
  // throw from dump. The indent of -1 keeps the body on one line.
  const std::string body = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (debug) {
    fmt::print(stderr, "[{}] PUT {} body={}\n", lines.tag, url, body);
  }
  const auto reply = send_xhr(broker, HttpMethod::Put, url, body);
  // The request has already been sent at this point; only the log lines depend on the switch.
  if (!debug) {
    return;
  }
  if (const auto failure = failure_description(reply)) {
    fmt::print(stderr, "[{}] {}: {}\n", lines.tag, lines.failed_label, *failure);
  } else {
    // Reading reply-> without a check relies on failure_description having reported every exchange
    // that brought no response.
    fmt::print(stderr, "[{}] {}: {}\n", lines.tag, lines.response_label, quoted_reply(reply->body));
  }
}

}  // namespace

Result<std::vector<SymbolMatch>> DxTradeBroker::search_symbols(const std::string& query) {
  // The query is encoded so that characters with a meaning in a URL stay inside the parameter:
  // "S&P" must not end the value at the "&".
  auto reply = read_reply<SuggestResponse>(
      send_xhr(*this, HttpMethod::Get,
               base_url_ + "/api/suggest?text=" + percent_encode_query_value(query)));
  if (!reply) {
    return std::move(reply).error();
  }
  std::vector<SymbolMatch> matches;
  // One match per suggestion, in the order of the reply; an empty list gives an empty result, not
  // an error.
  matches.reserve(reply->suggests.size());
  for (const DxTradeSuggest& suggest : reply->suggests) {
    matches.push_back(to_symbol_match(suggest));
  }
  return matches;
}

Result<Instrument> DxTradeBroker::instrument_details(const std::string& symbol) {
  return read_reply<Instrument>(
      send_xhr(*this, HttpMethod::Get,
               base_url_ + "/api/instruments/info?symbol=" + percent_encode_query_value(symbol) +
                   "&timezoneOffset=-300&withExDividends=true"));
}

// Sends two independent PUTs, the second one whatever became of the first. For the single symbol
// "ABC" the bodies are {"instruments":["ABC"]} and {"symbolsToAdd":["ABC"],"symbolsToRemove":[]}.
Result<void> DxTradeBroker::subscribe_instruments(const std::vector<std::string>& symbols) {
  put_subscription(*this, base_url_ + "/api/instruments/subscribeInstrumentSymbols",
                   {{"instruments", symbols}},
                   {"instruments", "subscribe response", "subscribe failed"});
  put_subscription(*this, base_url_ + "/api/marketdata",
                   {{"symbolsToAdd", symbols}, {"symbolsToRemove", nlohmann::json::array()}},
                   {"quotes", "marketdata subscribe response", "marketdata subscribe failed"});
  // Success here means that both requests were attempted, not that they were accepted.
  return {};
}

}  // namespace quorvane
