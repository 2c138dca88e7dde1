#pragma once

// The market-data, completed-order, execution and single-position P&L
// requests a client sends the sandbox gateway, read field by field for the
// agreed server version as TWS reads them. A request whose field count does
// not fit its layout is refused.

#include <optional>
#include <string>
#include <string_view>

#include "broker/result.hpp"
#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {

struct MarketDataRequest {
  int ticker_id = 0;
  GatewayContract contract;
  bool snapshot = false;
};

struct ExecutionsRequest {
  int request_id = 0;
  std::optional<int> client_id;
  std::string account;
  std::string time;
  std::string symbol;
  std::string sec_type;
  std::string exchange;
  std::string side;
};

struct PnLSingleRequest {
  int request_id = 0;
  std::string account;
  std::string model_code;
  int con_id = 0;
};

// `payload` is the whole message, identifier first. Each returns the field
// it acts on, or an error text saying which field did not fit.
Result<int> read_market_data_type(std::string_view payload, int server_version);
Result<MarketDataRequest> read_market_data(std::string_view payload, int server_version);
// The ticker id of cancelMktData, or the request id of cancelPnLSingle.
Result<int> read_cancel_market_data(std::string_view payload, int server_version);
Result<int> read_cancel_pnl_single(std::string_view payload, int server_version);
// Whether only API orders are asked for.
Result<bool> read_completed_orders(std::string_view payload, int server_version);
Result<ExecutionsRequest> read_executions(std::string_view payload, int server_version);
Result<PnLSingleRequest> read_pnl_single(std::string_view payload, int server_version);

}  // namespace quorvane::sandbox::tws
