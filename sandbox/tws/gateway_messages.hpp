#pragma once

// The messages the sandbox gateway sends, laid out field by field for the
// server version agreed in the handshake (145 or later: no version fields in
// order status and open order, P&L with unrealized and realized values).
// Each function returns a payload, the fields without the frame's length
// prefix.

#include <string>
#include <string_view>
#include <vector>

#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {

// From this version symbol samples carry a description and an issuer id, and
// contract-details requests an issuer id.
inline constexpr int kBondIssuerId = 176;

std::string handshake_reply(int server_version, std::string_view connection_time);
std::string managed_accounts_message(const std::vector<std::string>& accounts);
std::string next_valid_id_message(int order_id);
// `id` is a request or order id, or -1 for a notice about the connection.
std::string error_message(int server_version, int id, int code, std::string_view text);
std::string position_message(const GatewayPosition& position);
std::string position_end_message();
std::string account_summary_message(int request_id, const GatewaySummaryValue& value);
std::string account_summary_end_message(int request_id);
std::string open_order_message(int server_version, const GatewayOrder& order);
std::string order_status_message(const GatewayOrder& order);
std::string open_order_end_message();
std::string pnl_message(int request_id, const GatewayPnL& pnl);
std::string contract_data_message(int server_version, int request_id,
                                  const GatewayListedContract& listed);
std::string contract_data_end_message(int request_id);
std::string symbol_samples_message(int server_version, int request_id,
                                   const std::vector<const GatewayListedContract*>& found);

// One fill of `order`: `shares` at `price`, `cumulative` filled so far.
struct GatewayFill {
  std::string exec_id;
  std::string time;
  double shares = 0;
  double price = 0;
  double cumulative = 0;
  double average_price = 0;
};
std::string execution_message(int server_version, const GatewayOrder& order,
                              const GatewayFill& fill);
std::string commission_report_message(const std::string& exec_id, double commission,
                                      const std::string& currency);
// The execution record of a fill, as executions listings give it again.
GatewayExecution fill_execution(const GatewayOrder& order, const GatewayFill& fill);

}  // namespace quorvane::sandbox::tws
