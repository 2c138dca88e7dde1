#pragma once

// What the sandbox TWS API gateway serves: the "tws" object of a scenario
// file, read into plain records.

#include <cstdint>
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

// The order-state figures of an open order; a what-if answer fills them in.
// Margins travel as text, commissions as numbers; an absent one goes out as
// the unset maximum, TWS's "not known".
struct GatewayOrderFigures {
  std::optional<std::string> init_margin_before;
  std::optional<std::string> maint_margin_before;
  std::optional<std::string> equity_with_loan_before;
  std::optional<std::string> init_margin_change;
  std::optional<std::string> maint_margin_change;
  std::optional<std::string> equity_with_loan_change;
  std::optional<std::string> init_margin_after;
  std::optional<std::string> maint_margin_after;
  std::optional<std::string> equity_with_loan_after;
  std::optional<double> commission;
  std::optional<double> min_commission;
  std::optional<double> max_commission;
  std::string commission_currency;
  std::string warning_text;
};

// A contract the gateway knows: it answers contract-details requests and
// symbol searches with it and decides how orders for its symbol fare.
struct GatewayListedContract {
  GatewayContract contract;
  std::string primary_exchange;
  std::string description;  // symbol search only; empty when TWS has none
  std::string long_name;
  std::string multiplier;  // text, as TWS sends it
  double min_tick = 0.01;
  std::string time_zone = "US/Eastern";
  // As TWS writes them: the sessions of consecutive days separated by ";".
  std::string trading_hours;
  std::string liquid_hours;
  std::vector<std::string> derivative_sec_types;
  // Market orders, and limit orders at or through it, fill at this price;
  // without it orders only rest.
  std::optional<double> last_price;
  // At most this many shares of one order fill; the rest keeps working.
  std::optional<double> fill_quantity;
  // Not empty: every order for the symbol is rejected (error 201) with it.
  std::string reject_reason;
  // The prices the market then moves through, one after the other, once a
  // connection's first order in the symbol is placed: stops trigger on
  // them, limits fill at them, trailing stops follow them.
  std::vector<double> price_path;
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
  // Orders of one group cancel each other: a fill of one cancels the rest.
  std::string oca_group;
  int oca_type = 0;
  // A trailing stop's current stop price and its distance in percent (its
  // distance as an amount is aux_price).
  std::optional<double> trail_stop_price;
  std::optional<double> trailing_percent;
  // Sent with transmit off: TWS holds it until an order of its bracket is
  // transmitted.
  bool held = false;
  // Not empty: a cancel of the order is refused with error 161 and this text.
  std::string cancel_refusal;
  std::string order_ref;
  double filled = 0;
  std::optional<double> remaining;  // total quantity less filled when absent
  double average_fill_price = 0;
  double last_fill_price = 0;
  // A real gateway sends "None" and the eight delta-neutral fields behind it.
  std::string delta_neutral_order_type = "None";
  // The order-status message comes before the open-order message.
  bool status_first = false;
  bool what_if = false;
  GatewayOrderFigures figures;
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

// How a drop_during connection ends: closed after what was written, reset,
// closed in the middle of a message (its length prefix announces more than
// follows), or sent a length prefix past the protocol's limit and left open.
enum class DropMode { Close, Reset, Truncate, Oversize };

struct GatewayFaults {
  bool refuse = false;  // the port is held but nothing listens
  HandshakeFault handshake = HandshakeFault::None;
  std::vector<int> client_ids_in_use;
  SilencePoint stop_answering = SilencePoint::Never;
  // A request name: its answer breaks off after the first item (a request
  // answered by one message: instead of the answer) and the connection ends
  // as drop_mode says.
  std::string drop_during;
  DropMode drop_mode = DropMode::Close;
  // Above 0: the connection ends as drop_mode says this long after the API
  // started, on the connections numbered in close_connections (1-based,
  // counted over the sandbox's life; empty: every connection).
  int close_after_ms = 0;
  std::vector<int> close_connections;
  // A request name ("contract_details", "matching_symbols"): answered with
  // no contracts at all.
  std::string empty_answer;
  // Placed orders are taken and kept working, but nothing is said about
  // them: no open order, no status, no fill.
  bool silent_orders = false;
};

// What a symbol's market data is for the accounts of the scenario: live,
// delayed only (not subscribed, TWS shows delayed data), or none at all.
enum class MarketDataAccess { Live, Delayed, None };

// The first ticks of a symbol's market data; absent values are not sent.
struct GatewayMarketData {
  std::string symbol;
  MarketDataAccess access = MarketDataAccess::Live;
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<double> last;
  std::optional<double> bid_size;
  std::optional<double> ask_size;
  std::optional<double> last_size;
  std::optional<double> volume;
  std::optional<double> close;            // the previous close
  std::optional<std::int64_t> last_time;  // Unix seconds
};

// An order of the day that is no longer working.
struct GatewayCompletedOrder {
  GatewayOrder order;  // status: "Filled", "Cancelled" or "Inactive"
  // As TWS writes it, "20250425 10:15:02 America/New_York"; a time of day
  // alone is today's.
  std::string completed_time;
  std::string completed_status;
};

// One execution of the day with its commission report.
struct GatewayExecution {
  std::string exec_id;
  int order_id = 0;
  int client_id = 0;
  int perm_id = 0;
  std::string account;
  GatewayContract contract;
  std::string side = "BOT";  // "BOT" or "SLD"
  double shares = 0;
  double price = 0;
  double cumulative = 0;     // the order's shares filled so far; `shares` when 0
  double average_price = 0;  // `price` when 0
  // "20250425 10:15:02 America/New_York"; a time of day alone is today's
  std::string time;
  std::string order_ref;
  double commission = 1.0;
  std::optional<double> realized_pnl;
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
  std::vector<GatewayListedContract> contracts;
  // The figures of every what-if answer.
  GatewayOrderFigures what_if;
  // Charged per execution, in the order's currency.
  double commission_per_fill = 1.0;
  GatewayFaults faults;
  std::vector<GatewayMarketData> market_data;
  // Ticks per second of every streaming ticker after its first ticks; none
  // when 0.
  int ticks_per_second = 0;
  std::vector<GatewayCompletedOrder> completed_orders;
  std::vector<GatewayExecution> executions;
};

// Reads the "tws" object of a scenario document; keys left out keep the
// defaults above and the three farm-connection notices.
Result<Scenario> parse_scenario(const nlohmann::json& tws);

// The scenario the sandbox's gateway runs without a scenario file: a paper and
// a live account with positions, summary values, an open order and P&L.
nlohmann::json default_scenario();

}  // namespace quorvane::sandbox::tws
