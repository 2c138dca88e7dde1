/*
 * Decodes client request payloads into plain values, or an error naming what did not fit. Each
 * public function runs the same three steps: open_request moves a FieldReader past the shared
 * header, the function reads or skips the remaining fields in wire order, and finished checks the
 * end and wraps the value. The reader carries its failure state along, so the functions have no
 * error returns of their own. Fields the gateway does not use must still be skipped, since the
 * position in the payload is the only thing that tells one field from the next.
 */
#include "tws/gateway_market_requests.hpp"

#include <fmt/format.h>

#include "tws/gateway_fields.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {
namespace {

using ::tws::FieldReader;

// The message versions the client must send, as TWS expects them.
constexpr int kMarketDataTypeVersion = 1;
// These number the layout of one request and are independent of server_version. Requests that
// carry no such field pass std::nullopt to open_request instead.
constexpr int kMarketDataVersion = 11;
constexpr int kCancelMarketDataVersion = 1;
constexpr int kExecutionsVersion = 3;

// Reads the message id and, where the request has one, its version; a
// version other than `expected` does not fit the layout.
FieldReader open_request(std::string_view payload, std::optional<int> expected,
                         std::string_view request) {
  FieldReader r(payload);
  r.skip(1);  // message id
  if (expected) {
    const int version = r.read_int();
    // The ok() test comes first so that a version that could not be read is not compared and
    // reported as a mismatch.
    if (r.ok() && version != *expected) {
      r.reject(fmt::format("{} version {} where {} was expected", request, version, *expected));
    }
  }
  return r;
}

// A request whose fields all fit, with the value read from them.
template <typename T>
Result<T> finished(const FieldReader& r, std::string_view request, int server_version, T value) {
  // Needs the reader as the last field left it: one read or skip too many or too few in the caller
  // shows up here, and the value is then dropped for the error.
  if (Result<void> complete = check_request_end(r, request, server_version); !complete) {
    return complete.error();
  }
  return value;
}

}  // namespace

Result<int> read_market_data_type(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, kMarketDataTypeVersion, "reqMarketDataType");
  const int type = r.read_int();
  // Only a number that was really read is checked against the range, so an earlier failure keeps
  // its own message.
  if (r.ok() && (type < 1 || type > 4)) {
    r.reject(fmt::format("market data type {} is none of 1 to 4", type));
  }
  return finished(r, "reqMarketDataType", server_version, type);
}

Result<MarketDataRequest> read_market_data(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, kMarketDataVersion, "reqMktData");
  MarketDataRequest request;
  request.ticker_id = r.read_int();
  request.contract = read_request_contract(r);
  // The leg section is on the wire only for combos, so the contract has to be read before this
  // point. Two legs mean one count and then 2 x 4 = 8 skipped fields; a count of zero or less
  // skips none.
  if (request.contract.sec_type == "BAG") {
    const int legs = r.read_int();
    // Testing ok() ends the loop at the first failure, so a huge leg count in a short payload does
    // not keep it spinning.
    for (int i = 0; i < legs && r.ok(); ++i) {
      r.skip(4);  // contract id, ratio, action, exchange
    }
  }
  // The flag itself is always present; its three details follow only when it is true.
  if (r.read_bool()) {
    r.skip(3);  // delta-neutral contract id, delta, price
  }
  r.skip(1);  // generic tick list
  request.snapshot = r.read_bool();
  r.skip(2);  // regulatory snapshot, market-data options
  return finished(r, "reqMktData", server_version, std::move(request));
}

Result<int> read_cancel_market_data(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, kCancelMarketDataVersion, "cancelMktData");
  const int ticker_id = r.read_int();
  return finished(r, "cancelMktData", server_version, ticker_id);
}

Result<int> read_cancel_pnl_single(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, std::nullopt, "cancelPnLSingle");
  const int request_id = r.read_int();
  return finished(r, "cancelPnLSingle", server_version, request_id);
}

Result<bool> read_completed_orders(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, std::nullopt, "reqCompletedOrders");
  const bool api_only = r.read_bool();
  return finished(r, "reqCompletedOrders", server_version, api_only);
}

Result<ExecutionsRequest> read_executions(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, kExecutionsVersion, "reqExecutions");
  ExecutionsRequest request;
  request.request_id = r.read_int();
  // The client id is optional, which keeps a filter that was not given apart from client 0.
  request.client_id = r.read_int_max();
  request.account = r.read_string();
  request.time = r.read_string();
  request.symbol = r.read_string();
  request.sec_type = r.read_string();
  request.exchange = r.read_string();
  request.side = r.read_string();
  return finished(r, "reqExecutions", server_version, std::move(request));
}

Result<PnLSingleRequest> read_pnl_single(std::string_view payload, int server_version) {
  FieldReader r = open_request(payload, std::nullopt, "reqPnLSingle");
  PnLSingleRequest request;
  request.request_id = r.read_int();
  request.account = r.read_string();
  request.model_code = r.read_string();
  request.con_id = r.read_int();
  return finished(r, "reqPnLSingle", server_version, std::move(request));
}

}  // namespace quorvane::sandbox::tws
