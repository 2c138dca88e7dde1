#include "dxtrade/auth/dxtrade_connect.hpp"

#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "broker/account_choice.hpp"
#include "dxtrade/auth/account_switch.hpp"
#include "dxtrade/auth/base_url.hpp"
#include "dxtrade/auth/browser_headers.hpp"
#include "dxtrade/auth/default_stock_route.hpp"
#include "dxtrade/auth/live_account_guard.hpp"
#include "dxtrade/auth/login.hpp"
#include "dxtrade/auth/login_answers.hpp"
#include "dxtrade/auth/login_credentials.hpp"
#include "dxtrade/dxtrade_broker.hpp"
#include "dxtrade/push/push_connection.hpp"
#include "net/curl_library.hpp"

namespace quorvane {

namespace {

// The switch was answered with success, yet the push stream shows another
// account current (or none).
BrokerError not_made_current(const std::string& target, const SwitchAnswer& answer,
                             const std::optional<std::string>& current) {
  const BrokerError refused = switch_failure(target, answer);
  return BrokerError::http(refused.message() +
                           (current ? "; the platform's current account is " + *current
                                    : std::string("; the platform named no current account")));
}

// Makes the target account current on the server, reopening the push stream
// when the server had another one current; returns the switch's answer. What
// the first ACCOUNTS message already rules out (an account it does not list,
// a live one without allow_live) is refused before the switch, so the
// platform's current account stays where it was.
Result<SwitchAnswer> select_account(HttpClient& agent, const std::string& base_url,
                                    const std::string& csrf_token, const std::string& target,
                                    bool allow_live, CookieMap& cookies, PushConnection& push,
                                    const DxTradeSettings& settings) {
  const std::vector<Account> listed = push.state.accounts;
  const Account* account = find_account(listed, target);
  if (account == nullptr && !listed.empty()) {
    return unknown_account(target, listed);
  }
  if (account != nullptr && !allow_live && account->paper_money != true) {
    return BrokerError::live_account_guard(account->id, account->paper_money);
  }
  const std::optional<std::string> current = current_account_id(push.state);
  const bool reconnect = !current || *current != target;
  auto answer = post_account_switch(agent, base_url, csrf_token, target, cookies);
  if (!answer) {
    return std::move(answer).error();
  }
  if (answer->refused()) {
    constexpr long kNotFound = 404;
    if (answer->status == kNotFound && account == nullptr) {
      return unknown_account(target, listed);
    }
    return switch_failure(target, *answer);
  }
  std::this_thread::sleep_for(settings.switch_wait);
  if (reconnect) {
    push.socket.close_without_status();
    auto reopened = connect_push_stream(base_url, cookie_header(cookies), settings.push);
    if (!reopened) {
      return std::move(reopened).error();
    }
    push = std::move(reopened).value();
  }
  return std::move(answer).value();
}

}  // namespace

Result<BrokerConnection> connect_dxtrade(const Config& config, CredentialStore& credentials,
                                         const DxTradeSettings& settings) {
  // libcurl and the thirty libraries it pulls in load while the keyring
  // helper runs; the steps' failures are still reported in their order.
  auto curl_loaded = std::async(std::launch::async | std::launch::deferred, load_curl_library);
  auto base_url = session_base_url(config.broker.base_url);
  std::optional<Result<std::pair<std::string, std::string>>> login;
  if (base_url) {
    login = login_credentials(config, credentials, std::cerr);
  }
  curl_loaded.wait();
  auto agent = HttpClient::create(kBrowserUserAgent, settings.http);
  if (!agent) {
    return std::move(agent).error();
  }
  if (!base_url) {
    return std::move(base_url).error();
  }
  if (!*login) {
    return std::move(*login).error();
  }
  const auto& [username, password] = **login;

  CookieMap cookies;
  auto page = load_start_page(*agent, *base_url, cookies);
  if (!page) {
    return std::move(page).error();
  }
  const std::string csrf_token = extract_csrf_token(*page);
  if (auto logged_in = log_in(*agent, *base_url, username, password, cookies); !logged_in) {
    return std::move(logged_in).error();
  }

  auto push = connect_push_stream(*base_url, cookie_header(cookies), settings.push);
  if (!push) {
    return std::move(push).error();
  }
  const std::optional<std::string> target =
      config.account.id ? config.account.id : current_account_id(push->state);
  std::optional<SwitchAnswer> switched;
  if (target) {
    auto selected = select_account(*agent, *base_url, csrf_token, *target,
                                   config.account.allow_live, cookies, *push, settings);
    if (!selected) {
      return std::move(selected).error();
    }
    switched = std::move(selected).value();
  }
  if (auto guard = check_live_account_guard(push->state, config.account.allow_live); !guard) {
    return std::move(guard).error();
  }
  // What the guard judged, what the reports show and where requests go must
  // be one account: the target, as the push stream now names it.
  if (target && current_account_id(push->state) != target) {
    return not_made_current(*target, *switched, current_account_id(push->state));
  }
  // From here on the account is the state's current one, which the guard
  // has just judged; the configured id is not read again.
  std::optional<std::string> account_id = current_account_id(push->state);
  std::optional<std::string> route =
      ensure_default_stock_route(*agent, *base_url, csrf_token, cookies, push->state, account_id);
  auto broker = std::make_shared<DxTradeBroker>(
      DxTradeSession{*base_url, csrf_token, push->tracking_id, std::move(route),
                     std::move(agent).value(), std::move(cookies), std::move(account_id)});
  StartEventStream start(
      [socket = std::move(push->socket), push_settings = settings.push]() mutable {
        return start_event_stream(std::move(socket), push_settings);
      });
  return BrokerConnection{std::move(push->state), std::move(broker), std::move(start)};
}

Result<BrokerConnection> connect_dxtrade(const Config& config) {
  // A bad scale variable ends the connect before the credential store is opened.
  auto settings = dxtrade_settings_from_environment();
  if (!settings) {
    return std::move(settings).error();
  }
  auto credentials = make_system_credential_store();
  return connect_dxtrade(config, *credentials, *settings);
}

}  // namespace quorvane
