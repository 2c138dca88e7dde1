#pragma once

// What the sandbox TWS API gateway serves: the "tws" object of a scenario
// file, read into plain records.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "broker/result.hpp"

namespace quorvane::sandbox::tws {

// The oldest and newest protocol versions the gateway speaks: from 145 on the
// order messages carry no version field of their own; past 193 the error
// message changes.
inline constexpr int kOldestServerVersion = 145;
inline constexpr int kNewestServerVersion = 193;

struct GatewayContract {
  int con_id = 0;
  std::string symbol;
  std::string sec_type = "STK";
  std::string exchange;
  std::string currency = "USD";
  std::string local_symbol;
  std::string trading_class;
};

struct GatewayPosition {
  std::string account;
  GatewayContract contract;
  double position = 0;
  double average_cost = 0;
};

// One account-summary value; ledger values carry a currency code or "BASE".
struct GatewaySummaryValue {
  std::string account;
  std::string tag;
  std::string value;
  std::string currency;
};

struct GatewayOrder {
  int order_id = 0;
  std::string account;
  GatewayContract contract;
  std::string action = "BUY";
  double quantity = 0;
  std::string order_type = "LMT";
  std::optional<double> limit_price;
  std::optional<double> aux_price;
  std::string tif = "DAY";
  std::string status = "Submitted";
  int client_id = 0;
  int perm_id = 0;
  int parent_id = 0;
  std::string order_ref;
  double filled = 0;
  std::optional<double> remaining;  // total quantity less filled when absent
  double average_fill_price = 0;
  double last_fill_price = 0;
  // A real gateway sends "None" and the eight delta-neutral fields behind it.
  std::string delta_neutral_order_type = "None";
  // The order-status message comes before the open-order message.
  bool status_first = false;
};

struct GatewayPnL {
  std::string account;
  double daily = 0;
  double unrealized = 0;
  double realized = 0;
};

struct GatewayNotice {
  int code = 0;
  std::string message;
};

// A request answered by an error message instead of its data.
struct GatewayRequestError {
  std::string request;  // a request name as in the request log
  int code = 0;
  std::string message;
};

enum class HandshakeFault { None, Reset, Close };

enum class SilencePoint { Never, Handshake, StartApi, Requests };

struct GatewayFaults {
  bool refuse = false;  // the port is held but nothing listens
  HandshakeFault handshake = HandshakeFault::None;
  std::vector<int> client_ids_in_use;
  SilencePoint stop_answering = SilencePoint::Never;
  // A request name: its answer breaks off after the first item and the
  // connection closes.
  std::string drop_during;
};

struct Scenario {
  int server_version = 193;
  std::string connection_time;  // the current time when empty
  int next_valid_id = 1;
  std::vector<std::string> accounts;
  std::vector<GatewayPosition> positions;
  std::vector<GatewaySummaryValue> account_summary;
  std::vector<GatewaySummaryValue> ledger;
  std::vector<GatewayOrder> open_orders;
  std::vector<GatewayPnL> pnl;
  int pnl_interval_ms = 1000;
  std::vector<GatewayNotice> notices;
  std::vector<GatewayRequestError> errors;
  GatewayFaults faults;
};

// Reads the "tws" object of a scenario document; keys left out keep the
// defaults above and the three farm-connection notices.
Result<Scenario> parse_scenario(const nlohmann::json& tws);

// The scenario the sandbox's gateway runs without a scenario file: a paper and
// a live account with positions, summary values, an open order and P&L.
nlohmann::json default_scenario();

}  // namespace quorvane::sandbox::tws
