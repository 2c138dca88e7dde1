#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "broker/result.hpp"

namespace quorvane::sandbox::dxtrade {

// The endpoints whose replies a scenario can replace with a fault.
enum class Endpoint {
  StartPage,
  Login,
  AccountSwitch,
  UserSettingsPut,
  UserSettingsPost,
  PushConnector,
  OrderPrecheck,
  OrderPlace,
  OrderCancel,
  PositionClose,
  Suggest,
  InstrumentInfo,
  InstrumentsSubscribe,
  MarketDataSubscribe,
  OrderHistory,
  ShortLocateIssue,
  ShortLocateAccept,
  ShortLocateDecline,
};

struct Credential {
  std::string username;
  std::string password;
};

struct ScenarioAccount {
  // The account object exactly as ACCOUNTS carries it (id, accountCode,
  // paperMoney, cashType, tradeAssetTypes, currency, or anything else).
  nlohmann::json wire;
  // The id as the switch request names it: a string id itself, any other
  // JSON value as its compact text.
  std::string id;
  // Body of ACCOUNT_METRICS ("allMetrics" object), null for none.
  nlohmann::json metrics;
  nlohmann::json positions = nlohmann::json::array();
  nlohmann::json orders = nlohmann::json::array();
  // Asset type to route name, as the default-routing message carries it.
  std::map<std::string, std::string> routes;
};

// What a faulty endpoint does instead of its normal reply.
enum class FaultAction {
  Reply,    // the normal reply, or the fault's status and body
  Reset,    // the TCP connection is reset without an answer
  Silence,  // no answer ever; the connection stays open until the client goes
};

struct HttpFault {
  std::optional<unsigned> status;  // none: delay only, then the normal reply
  std::string body;
  std::string content_type = "application/json;charset=UTF-8";
  std::string location;  // a Location header of the fault reply, when not empty
  long delay_ms = 0;
  std::optional<long> times;  // none: every time
  FaultAction action = FaultAction::Reply;
};

enum class CloseMode { Frame, Drop };

// What follows the reply to the order-history request on the push
// connections of the requesting session.
enum class HistoryFollowUp {
  Orders,   // the orders of the window as ORDERS pushes
  Nothing,  // no push at all
  Close,    // the push connection is closed with a close frame
  Drop,     // the push connection's TCP connection is dropped
};

struct HistorySettings {
  // Orders the history request replays: those whose "createdTime" lies in
  // the requested window, and those without a numeric "createdTime".
  nlohmann::json orders = nlohmann::json::array();
  // Orders per ORDERS push; 0: all in one push (an empty push when the
  // window holds none).
  long orders_per_push = 0;
  HistoryFollowUp follow_up = HistoryFollowUp::Orders;
};

// One frame a scenario adds to the push stream: text as it stands, a JSON
// message length-prefixed like the platform's own, a binary frame, or raw
// bytes written past the WebSocket framing.
struct ExtraFrame {
  enum class Kind { Text, Message, Binary, Raw };
  Kind kind = Kind::Text;
  std::string data;
  long delay_ms = 0;  // waited before the frame is sent
};

struct PushFault {
  std::vector<long> connections;  // 1-based push connection numbers; empty: all
  bool omit_accounts = false;
  std::optional<long> close_after_ms;
  CloseMode close_mode = CloseMode::Frame;
  std::vector<ExtraFrame> frames_before;
  std::vector<ExtraFrame> frames_after;
  std::map<std::string, long> delays_ms;  // message type (or "HANDSHAKE") to delay
  // Initial message type to its lateness: the message is taken out of the
  // initial sequence and sent after everything else, that long after the
  // frame before it.
  std::map<std::string, long> late_ms;
};

struct PushSettings {
  long heartbeat_interval_ms = 60000;
  long messages_per_frame = 1;
  bool quotes_in_one_frame = true;
  bool push_after_switch = true;
  std::vector<PushFault> faults;
};

// What follows the reply to an order placement, cancel or position close.
enum class TradingFollowUp {
  Push,     // the changed ORDERS or POSITIONS list is pushed
  Fill,     // as Push, and a placed order that is not rejected comes back FILLED
  Nothing,  // the change is kept but nothing is pushed: a silent platform
};

struct Scenario {
  std::vector<Credential> credentials;
  std::string base_path;
  std::optional<std::string> csrf_token;  // none: a fresh token per visitor
  std::optional<std::string> start_page_html;
  std::string current_account;
  std::vector<ScenarioAccount> accounts;
  nlohmann::json instruments = nlohmann::json::array();
  nlohmann::json quotes = nlohmann::json::array();
  // Replies are gzip-encoded for clients that accept it, as the web
  // servers in front of real platforms do.
  bool compress_replies = true;
  PushSettings push;
  std::map<Endpoint, HttpFault> http_faults;
  HistorySettings history;
  TradingFollowUp after_trading_reply = TradingFollowUp::Push;
};

// Reads the "dxtrade" object of a scenario document.
Result<Scenario> parse_scenario(const nlohmann::json& dxtrade);

// The scenario the sandbox runs without a scenario file.
nlohmann::json default_scenario();

std::string endpoint_name(Endpoint endpoint);

// An id as the platform's requests name it: a string as it is, any other
// JSON value as its compact text.
std::string id_text(const nlohmann::json& id);

}  // namespace quorvane::sandbox::dxtrade
