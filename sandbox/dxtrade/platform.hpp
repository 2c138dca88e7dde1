#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dxtrade/push_messages.hpp"
#include "dxtrade/scenario.hpp"
#include "http_exchange.hpp"

namespace quorvane::sandbox::dxtrade {

// One step of a push connection: wait, then send the frame.
struct PushStep {
  long delay_ms = 0;
  ExtraFrame frame;
};

// Everything a push connection will do, decided when it opens.
struct PushPlan {
  std::string session_id;
  long connection_number = 0;
  long accept_delay_ms = 0;  // waited before the upgrade is answered
  std::vector<PushStep> steps;
  bool send_heartbeats = false;
  long heartbeat_interval_ms = 0;
  std::optional<long> close_after_ms;
  CloseMode close_mode = CloseMode::Frame;
};

// Frames for the push connections of one session, and whether the
// connection closes once they are out.
struct PushDelivery {
  std::vector<std::string> frames;
  std::optional<CloseMode> close;
};

// A refusal with the platform's JSON error body {"description","errorCode"}.
HttpReply error_reply(unsigned status, std::string_view code, std::string_view description);

// The platform's behaviour without any I/O: sessions, accounts, settings and
// the replies to each endpoint. All members may be called from any thread.
class Platform {
 public:
  using PushSink = std::function<void(PushDelivery delivery)>;

  Platform(Scenario scenario, bool secure);

  // The reply to a request that is not a WebSocket upgrade.
  HttpReply handle(const HttpRequest& request);

  // The plan of a push connection, or the reply that refuses the upgrade.
  std::variant<PushPlan, HttpReply> open_push(const HttpRequest& request);

  // Open push connections receive later pushes (after an account switch or
  // a request that changes or asks for data) through their sink until they
  // unsubscribe.
  std::uint64_t subscribe(const std::string& session_id, PushSink sink);
  void unsubscribe(std::uint64_t subscription);

 private:
  struct Session {
    std::string username;
    std::string csrf_token;
  };
  struct Subscriber {
    std::string session_id;
    PushSink sink;
  };

  std::optional<std::string> endpoint_path(const std::string& path) const;
  // The fault that applies to this use of the endpoint, if any.
  const HttpFault* take_fault(Endpoint endpoint);
  HttpReply start_page();
  HttpReply login(const HttpRequest& request);
  HttpReply switch_account(const HttpRequest& request);
  HttpReply user_settings(const HttpRequest& request);
  // The requests of a logged-in session (platform_trading.cpp,
  // platform_market.cpp, platform_locates.cpp).
  HttpReply session_request(Endpoint endpoint, const HttpRequest& request);
  HttpReply order_precheck(const HttpRequest& request);
  HttpReply place_order(const HttpRequest& request, const std::string& session_id);
  HttpReply cancel_order(const HttpRequest& request, const std::string& session_id);
  HttpReply close_position(const HttpRequest& request, const std::string& session_id);
  HttpReply order_history(const HttpRequest& request, const std::string& session_id);
  HttpReply suggest(const HttpRequest& request);
  HttpReply instrument_info(const HttpRequest& request);
  HttpReply subscribe_instruments(const HttpRequest& request, const std::string& session_id);
  HttpReply subscribe_market_data(const HttpRequest& request, const std::string& session_id);
  HttpReply issue_locate(const HttpRequest& request, const std::string& session_id);
  HttpReply accept_locate(const HttpRequest& request, const std::string& session_id);
  HttpReply decline_locate(const HttpRequest& request, const std::string& session_id);
  // The locate that the request names by the parameter, when it belongs to
  // the request's account and has an open offer; else the refusal.
  std::variant<nlohmann::json*, HttpReply> offered_locate(const HttpRequest& request,
                                                          const char* id_parameter);
  // Sends the messages to the session's push connections once the reply is
  // written, then closes them when asked to.
  void push_after(HttpReply& reply, const std::string& session_id,
                  const std::vector<PushMessage>& messages,
                  std::optional<CloseMode> close = std::nullopt);
  // push_after for the change an order, cancel or close made, unless the
  // scenario keeps the platform silent after trading replies.
  void push_trading_change(HttpReply& reply, const std::string& session_id,
                           const PushMessage& message);
  // The price a market order of the symbol is valued and filled at: the
  // scenario quote's markPrice, 0 without one.
  double market_price(const std::string& symbol) const;
  // Hands the delivery to the session's open push connections; the caller
  // holds the lock.
  void deliver(const std::string& session_id, const PushDelivery& delivery);
  const nlohmann::json* instrument(const std::string& symbol) const;
  // The logged-in session of the request, or the reply refusing it.
  std::variant<std::string, HttpReply> session_of(const HttpRequest& request, bool check_csrf);
  const ScenarioAccount* account(const std::string& id) const;
  ScenarioAccount* account(const std::string& id);
  std::vector<std::string> framed(const std::vector<PushMessage>& messages) const;

  std::mutex mutex_;
  Scenario scenario_;
  bool secure_;
  std::map<std::string, std::string> visitor_tokens_;   // JSESSIONID to CSRF token
  std::map<std::string, Session> sessions_;             // DXTFID to session
  std::map<std::string, std::string> current_account_;  // user name to account id
  RouteTable routes_;
  nlohmann::json settings_ = nlohmann::json::object();
  std::map<Endpoint, long> fault_uses_;
  long push_connections_ = 0;
  std::uint64_t next_subscription_ = 1;
  std::map<std::uint64_t, Subscriber> subscribers_;
  long next_order_id_ = 700001;
  long next_locate_id_ = 900001;
  // Short-locate order id to its latest SHORT_LOCATE_ORDER record.
  std::map<std::string, nlohmann::json> locates_;
};

}  // namespace quorvane::sandbox::dxtrade
