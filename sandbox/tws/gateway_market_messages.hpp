#pragma once

// The market-data, completed-order and execution-listing messages of the
// sandbox gateway, laid out for the agreed server version. Each returns a
// payload without the frame's length prefix.

#include <optional>
#include <string>

#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {

// `mask`: bit 0 can auto-execute, 1 past limit, 2 pre-open.
std::string tick_price_message(int ticker_id, int tick_type, double price,
                               std::optional<double> size, int mask = 0);
std::string tick_size_message(int ticker_id, int tick_type, double size);
std::string tick_string_message(int ticker_id, int tick_type, const std::string& value);
std::string tick_generic_message(int ticker_id, int tick_type, double value);
std::string tick_req_params_message(int ticker_id, double min_tick);
std::string market_data_type_message(int ticker_id, int type);

std::string completed_order_message(int server_version, const GatewayCompletedOrder& completed);
std::string completed_orders_end_message();
// An execution answering listing `request_id`, or -1 for one pushed on a fill.
std::string execution_message(int server_version, int request_id,
                              const GatewayExecution& execution);
std::string execution_end_message(int request_id);
std::string commission_report_message(const GatewayExecution& execution);
std::string pnl_single_message(int request_id, double position, double daily, double unrealized,
                               double realized, double value);

}  // namespace quorvane::sandbox::tws
