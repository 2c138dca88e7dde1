#include "dxtrade/platform.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "dxtrade/atmosphere_frames.hpp"
#include "net/random_uuid.hpp"
#include "random_ids.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {

using nlohmann::json;

constexpr const char* kVisitorCookie = "JSESSIONID";
constexpr const char* kSessionCookie = "DXTFID";
constexpr const char* kAccountCookie = "DXTACCOUNT";
constexpr std::string_view kRouteSettingPrefix = "DEFAULT_ORDER_ROUTE_";

constexpr const char* kStartPage = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="csrf" content="{csrf}">
<title>Quorvane Sandbox Trading Platform</title>
</head>
<body>
<div id="root">Quorvane sandbox: a local stand-in for a DXtrade web platform.</div>
</body>
</html>
)html";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, or the loop would not end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool applies_to(const PushFault& fault, long connection_number) {
  if (fault.connections.empty()) {
    return true;
  }
  for (long number : fault.connections) {
    if (number == connection_number) {
      return true;
    }
  }
  return false;
}

}  // namespace

HttpReply error_reply(unsigned status, std::string_view code, std::string_view description) {
  return json_reply(status, json{{"errorCode", code}, {"description", description}}.dump());
}

Platform::Platform(Scenario scenario, bool secure)
    : scenario_(std::move(scenario)), secure_(secure) {
  for (const auto& account : scenario_.accounts) {
    // user_settings later changes this copy, not the routes in scenario_.
    routes_[account.id] = account.routes;
  }
}

// Strips the scenario's base path. With the base "/dx", both "/dx" and "/dx/" give an empty path
// and "/dx/api/suggest" gives "/api/suggest"; "/dxother" gives none, because a slash must follow
// the base.
std::optional<std::string> Platform::endpoint_path(const std::string& path) const {
  const std::string& base = scenario_.base_path;
  if (path == base || path == base + "/") {
    return std::string();
  }
  if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
      path[base.size()] == '/') {
    return path.substr(base.size());
  }
  return std::nullopt;
}

// Gives the fault scripted for the endpoint and counts one use, or null when there is none or its
// uses are spent. With times = 2 the first two requests get it and the third does not; without
// times it does not run out. The pointer leads into scenario_.http_faults, so the entry must stay
// in place while it is used.
const HttpFault* Platform::take_fault(Endpoint endpoint) {
  auto found = scenario_.http_faults.find(endpoint);
  if (found == scenario_.http_faults.end()) {
    return nullptr;
  }
  long& uses = fault_uses_[endpoint];
  if (found->second.times && uses >= *found->second.times) {
    return nullptr;
  }
  ++uses;
  return &found->second;
}

namespace {

// A fault that replaces the normal reply: a status, a reset or silence.
bool replaces_reply(const HttpFault* fault) {
  return fault && (fault->status || fault->action != FaultAction::Reply);
}

HttpReply fault_reply(const HttpFault& fault) {
  HttpReply reply;
  // A fault may ask for Reset or Silence without a status; 500 then fills the field.
  reply.status = fault.status.value_or(500);
  reply.body = fault.body;
  reply.content_type = fault.content_type;
  reply.location = fault.location;
  reply.delay_ms = fault.delay_ms;
  reply.delivery = fault.action == FaultAction::Reset     ? HttpReply::Delivery::Reset
                   : fault.action == FaultAction::Silence ? HttpReply::Delivery::Silence
                                                          : HttpReply::Delivery::Write;
  return reply;
}

}  // namespace

// Path and method are both matched before take_fault runs, so a request with the wrong method uses
// up no fault. A path can be listed once per method, as /api/userSettings is, so a wrong method
// only moves on to the next row; the end of the table decides between 405 for a known path and 404
// for an unknown one or one outside the base path.
HttpReply Platform::handle(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  auto path = endpoint_path(request.path);
  struct Route {
    const char* path;
    const char* method;
    Endpoint endpoint;
  };
  static constexpr Route kRoutes[] = {
      {"", "GET", Endpoint::StartPage},
      {"/api/auth/login", "POST", Endpoint::Login},
      {"/api/accounts/switch", "POST", Endpoint::AccountSwitch},
      {"/api/userSettings", "PUT", Endpoint::UserSettingsPut},
      {"/api/userSettings", "POST", Endpoint::UserSettingsPost},
      {"/client/connector", "GET", Endpoint::PushConnector},
      {"/api/prospectiveMetrics/orders/single", "POST", Endpoint::OrderPrecheck},
      {"/api/orders/single", "POST", Endpoint::OrderPlace},
      {"/api/orders/cancel", "DELETE", Endpoint::OrderCancel},
      {"/api/positions/close", "POST", Endpoint::PositionClose},
      {"/api/suggest", "GET", Endpoint::Suggest},
      {"/api/instruments/info", "GET", Endpoint::InstrumentInfo},
      {"/api/instruments/subscribeInstrumentSymbols", "PUT", Endpoint::InstrumentsSubscribe},
      {"/api/marketdata", "PUT", Endpoint::MarketDataSubscribe},
      {"/api/orders/historyToOrders", "POST", Endpoint::OrderHistory},
      {"/api/shortlocate/issue", "POST", Endpoint::ShortLocateIssue},
      {"/api/shortlocate/accept", "POST", Endpoint::ShortLocateAccept},
      {"/api/shortlocate/decline", "POST", Endpoint::ShortLocateDecline},
  };
  bool path_known = false;
  for (const auto& route : kRoutes) {
    if (!path || *path != route.path) {
      continue;
    }
    path_known = true;
    if (request.method != route.method) {
      continue;
    }
    const HttpFault* fault = take_fault(route.endpoint);
    if (replaces_reply(fault)) {
      return fault_reply(*fault);
    }
    HttpReply reply;
    switch (route.endpoint) {
      case Endpoint::StartPage:
        reply = start_page();
        break;
      case Endpoint::Login:
        reply = login(request);
        break;
      case Endpoint::AccountSwitch:
        reply = switch_account(request);
        break;
      case Endpoint::UserSettingsPut:
      case Endpoint::UserSettingsPost:
        reply = user_settings(request);
        break;
      // Push plans come from open_push. A plain GET that gets here has already used up one of the
      // PushConnector faults, since both draw on the same count.
      case Endpoint::PushConnector:
        reply = error_reply(400, "UPGRADE_REQUIRED", "WebSocket upgrade expected");
        break;
      default:
        reply = session_request(route.endpoint, request);
        break;
    }
    // A fault that is still set here has no status and the action Reply: the endpoint did its
    // normal work, and only the delay is added.
    if (fault) {
      reply.delay_ms = fault->delay_ms;
    }
    return reply;
  }
  if (path_known) {
    return error_reply(405, "METHOD_NOT_ALLOWED", request.method);
  }
  return error_reply(404, "NOT_FOUND", request.path);
}

HttpReply Platform::start_page() {
  std::string visitor = random_hex(16);
  std::string token = scenario_.csrf_token.value_or(random_hex(16));
  // Ties the token to the visitor cookie, through which login finds it again. Each load makes a
  // new visitor, even for a client that already has a cookie.
  visitor_tokens_[visitor] = token;
  HttpReply reply;
  reply.content_type = "text/html;charset=UTF-8";
  reply.body = replace_all(scenario_.start_page_html.value_or(kStartPage), "{csrf}", token);
  reply.set_cookies.push_back(
      fmt::format("{}={}; Path=/; HttpOnly{}", kVisitorCookie, visitor, secure_ ? "; Secure" : ""));
  return reply;
}

HttpReply Platform::login(const HttpRequest& request) {
  auto cookies = request.cookies();
  std::optional<std::string> visitor_token;
  if (auto visitor = cookies.find(kVisitorCookie); visitor != cookies.end()) {
    if (auto known = visitor_tokens_.find(visitor->second); known != visitor_tokens_.end()) {
      visitor_token = known->second;
    }
  }
  // The login form sends no token, but a token that is sent must match.
  if (auto sent = request.header("X-CSRF-Token"); sent && sent != visitor_token) {
    // A token sent without a known visitor cookie ends here too, since there is no stored one for
    // it to equal.
    return error_reply(403, "CSRF", "Invalid CSRF token");
  }
  // With exceptions turned off, malformed text becomes a discarded value that is_object rejects,
  // so bad JSON gets a 400 instead of throwing.
  json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("username") || !body.contains("password") ||
      !body["username"].is_string() || !body["password"].is_string()) {
    return error_reply(400, "BAD_REQUEST", "username and password expected");
  }
  std::string username = body["username"];
  bool known = false;
  for (const auto& credential : scenario_.credentials) {
    known = known || (credential.username == username && credential.password == body["password"]);
  }
  if (!known) {
    // Wrong credentials are answered with status 200; only `successful` in the body tells the
    // client of the refusal.
    return json_reply(
        200, json{{"loginInfoTO", {{"successful", false}, {"errorCode", "INVALID_CREDENTIALS"}}}}
                 .dump());
  }
  std::string session_id = random_hex(24);
  // The session takes over the visitor's token, so the one read from the start page stays good for
  // the requests after login.
  sessions_[session_id] = {username, visitor_token.value_or(random_hex(16))};
  // try_emplace leaves an existing entry alone, so a user who switched accounts and logs in again
  // stays on the chosen account.
  current_account_.try_emplace(username, scenario_.current_account);
  // A fresh visitor cookie at login, as platforms do against session fixation.
  std::string visitor = random_hex(16);
  // The new visitor leads to the session's own token, so another login sent with this cookie and
  // that token passes the check above.
  visitor_tokens_[visitor] = sessions_[session_id].csrf_token;
  const char* secure = secure_ ? "; Secure" : "";
  HttpReply reply =
      json_reply(200, json{{"loginInfoTO", {{"successful", true}, {"username", username}}}}.dump());
  reply.set_cookies.push_back(
      fmt::format("{}={}; Path=/; HttpOnly{}", kVisitorCookie, visitor, secure));
  reply.set_cookies.push_back(
      fmt::format("{}={}; Path=/; HttpOnly{}; SameSite=Lax", kSessionCookie, session_id, secure));
  return reply;
}

// Gives the session id, or a finished refusal that the caller returns as it is: 401 without a
// known session cookie, 403 when the token is checked and is missing or different.
std::variant<std::string, HttpReply> Platform::session_of(const HttpRequest& request,
                                                          bool check_csrf) {
  auto cookies = request.cookies();
  auto cookie = cookies.find(kSessionCookie);
  // Membership is tested before sessions_ is indexed below, because indexing would create an empty
  // session for whatever value the cookie holds.
  if (cookie == cookies.end() || !sessions_.contains(cookie->second)) {
    return error_reply(401, "NOT_AUTHENTICATED", "Login required");
  }
  if (check_csrf && request.header("X-CSRF-Token") != sessions_[cookie->second].csrf_token) {
    return error_reply(403, "CSRF", "Invalid CSRF token");
  }
  return cookie->second;
}

const ScenarioAccount* Platform::account(const std::string& id) const {
  for (const auto& account : scenario_.accounts) {
    if (account.id == id) {
      return &account;
    }
  }
  return nullptr;
}

ScenarioAccount* Platform::account(const std::string& id) {
  // as_const picks the const overload; without it this method would call itself forever. Casting
  // const away is allowed because the object is not const here.
  return const_cast<ScenarioAccount*>(std::as_const(*this).account(id));
}

const nlohmann::json* Platform::instrument(const std::string& symbol) const {
  for (const auto& known : scenario_.instruments) {
    // value() throws on anything but an object, hence the test before it. A missing symbol yields
    // a null json, which equals no text, so that entry is passed over.
    if (known.is_object() && known.value("symbol", json()) == symbol) {
      return &known;
    }
  }
  return nullptr;
}

HttpReply Platform::switch_account(const HttpRequest& request) {
  auto session = session_of(request, true);
  if (auto* refusal = std::get_if<HttpReply>(&session)) {
    return *refusal;
  }
  const std::string& session_id = std::get<std::string>(session);
  std::string id = request.query_value("accountId").value_or("");
  const ScenarioAccount* target = account(id);
  if (!target) {
    return error_reply(404, "ACCOUNT_NOT_FOUND", fmt::format("No account {}", id));
  }
  // The choice is kept per user, not per session, so push connections opened later from another
  // session of the same user start on this account too.
  current_account_[sessions_[session_id].username] = id;
  if (scenario_.push.push_after_switch) {
    deliver(session_id, {framed(switch_messages(scenario_, *target)), std::nullopt});
  }
  HttpReply reply = json_reply(200, json{{"accountId", id}}.dump());
  reply.set_cookies.push_back(
      fmt::format("{}={}; Path=/{}", kAccountCookie, id, secure_ ? "; Secure" : ""));
  return reply;
}

// Merges the sent settings into settings_, which is not split by user or session, and answers with
// the whole merged set. PUT and POST behave alike.
HttpReply Platform::user_settings(const HttpRequest& request) {
  auto session = session_of(request, true);
  if (auto* refusal = std::get_if<HttpReply>(&session)) {
    return *refusal;
  }
  json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("settings") || !body["settings"].is_object()) {
    return error_reply(400, "BAD_REQUEST", "{\"settings\":{...}} expected");
  }
  for (const auto& item : body["settings"].items()) {
    settings_[item.key()] = item.value();
    // "DEFAULT_ORDER_ROUTE_{account} {asset type}" sets a default route.
    const std::string& key = item.key();
    auto blank = key.rfind(' ');
    if (key.starts_with(kRouteSettingPrefix) && blank != std::string::npos &&
        item.value().is_string()) {
      // The last blank is the separator, so an account id may contain blanks itself. In
      // "DEFAULT_ORDER_ROUTE_A 1 STOCK" the prefix takes 20 characters and the last blank is at
      // 23, which gives the account "A 1" and the asset type "STOCK". The prefix has no blank, so
      // the length cannot go negative.
      std::string account_id =
          key.substr(kRouteSettingPrefix.size(), blank - kRouteSettingPrefix.size());
      routes_[account_id][key.substr(blank + 1)] = item.value().get<std::string>();
    }
  }
  return json_reply(200, json{{"settings", settings_}}.dump());
}

std::vector<std::string> Platform::framed(const std::vector<PushMessage>& messages) const {
  std::vector<std::string> frames;
  for (const auto& message : messages) {
    frames.push_back(length_prefixed(message.json));
  }
  return frames;
}

// Settles a push connection up front: either an HTTP reply that refuses it, or a plan whose steps
// the caller plays. The fault is taken before the session is looked at, so an attempt without a
// login uses one up as well. No CSRF token is asked for.
std::variant<PushPlan, HttpReply> Platform::open_push(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  auto path = endpoint_path(request.path);
  if (!path || *path != "/client/connector") {
    return error_reply(404, "NOT_FOUND", request.path);
  }
  const HttpFault* fault = take_fault(Endpoint::PushConnector);
  if (replaces_reply(fault)) {
    return fault_reply(*fault);
  }
  auto session = session_of(request, false);
  if (auto* refusal = std::get_if<HttpReply>(&session)) {
    return *refusal;
  }
  PushPlan plan;
  plan.session_id = std::get<std::string>(session);
  // Counted only once the session is accepted, so refused attempts do not shift the numbers that
  // push faults are matched against.
  plan.connection_number = ++push_connections_;
  plan.heartbeat_interval_ms = scenario_.push.heartbeat_interval_ms;

  // Atmosphere announces itself and sends heartbeats only to clients that
  // speak its protocol, and prefixes lengths only when asked to.
  bool protocol = request.query_value("X-atmo-protocol") == "true";
  bool track_size = request.query_value("X-Atmosphere-TrackMessageSize") == "true";
  plan.send_heartbeats = protocol;

  std::vector<const PushFault*> faults;
  for (const auto& push_fault : scenario_.push.faults) {
    if (applies_to(push_fault, plan.connection_number)) {
      faults.push_back(&push_fault);
    }
  }
  // Delays add up over the faults that apply: 100 ms in one and 50 ms in another make 150 ms.
  auto delay_for = [&](const std::string& type) {
    long delay = 0;
    for (const auto* push_fault : faults) {
      if (auto found = push_fault->delays_ms.find(type); found != push_fault->delays_ms.end()) {
        delay += found->second;
      }
    }
    return delay;
  };
  // No value means the type is not late at all. A lateness of 0 is different: it still moves the
  // message behind all the others.
  auto lateness = [&](const std::string& type) -> std::optional<long> {
    std::optional<long> late;
    for (const auto* push_fault : faults) {
      if (auto found = push_fault->late_ms.find(type); found != push_fault->late_ms.end()) {
        late = late.value_or(0) + found->second;
      }
    }
    return late;
  };
  auto text = [&](std::string body) {
    return ExtraFrame{ExtraFrame::Kind::Text, track_size ? length_prefixed(body) : body};
  };
  // A Message frame becomes a Text frame and is length-prefixed like a normal message; the other
  // kinds go out exactly as the scenario wrote them.
  auto add_extra = [&](const std::vector<ExtraFrame>& frames) {
    for (const auto& frame : frames) {
      plan.steps.push_back(
          {frame.delay_ms, frame.kind == ExtraFrame::Kind::Message ? text(frame.data) : frame});
    }
  };

  if (protocol) {
    std::string tracking_id = request.query_value("X-Atmosphere-tracking-id").value_or("0");
    // A missing or empty id and "0" all mark a new client, which gets a fresh id; any other id is
    // sent back unchanged.
    if (tracking_id.empty() || tracking_id == "0") {
      tracking_id = random_uuid_v4();
    }
    // With the id abc and an interval of 15000 the message is "abc|15000|X|", 12 characters long,
    // and goes out as "12|abc|15000|X|" when sizes are tracked. It has to be added before the
    // faults' own frames to stay the first step.
    plan.steps.push_back({delay_for("HANDSHAKE"),
                          text(fmt::format("{}|{}|X|", tracking_id, plan.heartbeat_interval_ms))});
  }
  for (const auto* push_fault : faults) {
    add_extra(push_fault->frames_before);
  }

  bool omit_accounts = false;
  // One fault is enough to leave the accounts out, while for closing the last fault that sets a
  // time decides both time and mode.
  for (const auto* push_fault : faults) {
    omit_accounts = omit_accounts || push_fault->omit_accounts;
    if (push_fault->close_after_ms) {
      plan.close_after_ms = push_fault->close_after_ms;
      plan.close_mode = push_fault->close_mode;
    }
  }
  const ScenarioAccount* current = account(current_account_[sessions_[plan.session_id].username]);
  std::vector<PushMessage> messages = initial_messages(scenario_, current, routes_);
  std::vector<PushMessage> batch;
  std::vector<std::pair<long, PushMessage>> late;
  long batch_delay = 0;
  // Writes the batch as one frame that waits for the sum of its messages' delays. Each message
  // keeps its own length prefix inside the frame, so a client can split them again.
  auto flush = [&] {
    if (batch.empty()) {
      return;
    }
    std::string frame;
    for (const auto& message : batch) {
      frame += track_size ? length_prefixed(message.json) : message.json;
    }
    plan.steps.push_back({batch_delay, {ExtraFrame::Kind::Text, frame}});
    batch.clear();
    batch_delay = 0;
  };
  for (auto& message : messages) {
    if (omit_accounts && message.type == "ACCOUNTS") {
      continue;
    }
    if (const auto late_by = lateness(message.type)) {
      late.emplace_back(*late_by, std::move(message));
      continue;
    }
    bool quote = message.type == "QUOTE";
    // A batch cannot hold messages.size() messages while one is still to be added, so for quotes
    // this means no limit. A limit of 1 or less puts each message in its own frame.
    long limit = quote && scenario_.push.quotes_in_one_frame ? static_cast<long>(messages.size())
                                                             : scenario_.push.messages_per_frame;
    // Quotes and other messages do not share a frame, so a change between them closes the batch,
    // as does reaching the limit. With a limit of 2, the messages A, B, C, QUOTE, QUOTE go out as
    // A B, then C, then the two quotes.
    if (!batch.empty() &&
        ((batch.back().type == "QUOTE") != quote || static_cast<long>(batch.size()) >= limit)) {
      flush();
    }
    batch_delay += delay_for(message.type);
    batch.push_back(std::move(message));
  }
  // Sends the last batch, which no later message would close, and does so before the faults'
  // closing frames are added.
  flush();
  for (const auto* push_fault : faults) {
    add_extra(push_fault->frames_after);
  }
  // Late messages end the plan, each in its own frame, in the order they were set aside and not
  // sorted by lateness.
  for (auto& [late_by, message] : late) {
    plan.steps.push_back({late_by, text(std::move(message.json))});
  }
  plan.accept_delay_ms = fault ? fault->delay_ms : 0;
  return plan;
}

// Registers a sink under the session id and returns the key for unsubscribe. The counter only goes
// up, so an old number does not come to mean a newer subscriber. Whether the session exists is not
// checked.
std::uint64_t Platform::subscribe(const std::string& session_id, PushSink sink) {
  std::lock_guard lock(mutex_);
  auto number = next_subscription_++;
  subscribers_[number] = {session_id, std::move(sink)};
  return number;
}

void Platform::unsubscribe(std::uint64_t subscription) {
  std::lock_guard lock(mutex_);
  // Erasing an unknown number does nothing, so unsubscribing twice has no effect.
  subscribers_.erase(subscription);
}

}  // namespace quorvane::sandbox::dxtrade
