#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "broker/account_choice.hpp"
#include "ibkr/account_fetch.hpp"
#include "ibkr/event_stream.hpp"
#include "ibkr/gateway_address.hpp"
#include "ibkr/ibkr_broker.hpp"
#include "ibkr/open_orders_fetch.hpp"
#include "state/broker_state.hpp"

namespace quorvane::ibkr {

namespace {

constexpr std::int32_t kDefaultClientId = 2001;

// Every connect of the process takes the next client id, so two connections
// from one process never collide at the gateway.
std::atomic<std::uint32_t> connect_count{0};

// Gives the base plus the number of earlier connects: 2001, then 2002 for the default base. Failed
// attempts count too, since the id is drawn before connecting. The sum is unsigned because signed
// overflow would be undefined.
std::int32_t next_client_id(std::int32_t base) {
  const std::uint32_t offset = connect_count.fetch_add(1);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + offset);
}

constexpr int kClientIdInUse = 326;
// Connections tried without a configured client id, each with the next id,
// while the gateway says the id is taken (another run, another program).
constexpr int kClientIdAttempts = 5;

std::string connect_hint(const tws::Error& error, std::int32_t client_id) {
  if (error.code == kClientIdInUse) {
    return fmt::format(
        " — client_id {} is already in use by another API connection; close that connection or "
        "set another client_id.",
        client_id);
  }
  const auto contains = [&](const char* text) {
    return error.text().find(text) != std::string::npos;
  };
  if (contains("fill whole buffer") || contains("connection reset")) {
    return " — TWS/Gateway may have rejected the connection (duplicate client_id, or handshake "
           "failed). Check that TWS is running and API connections are enabled.";
  }
  if (contains("Connection refused") || contains("No connection")) {
    return " — is TWS/Gateway running and accepting API connections?";
  }
  return "";
}

// Connects with the configured client id, or without one with the next free
// id from 2001 on: a second run beside the first takes 2002.
Result<tws::Client> connect_client(const std::string& address,
                                   const std::optional<std::int32_t>& configured,
                                   const IbkrSettings& settings) {
  const int attempts = configured ? 1 : kClientIdAttempts;
  for (int attempt = 1;; ++attempt) {
    const std::int32_t client_id = next_client_id(configured.value_or(kDefaultClientId));
    fmt::print(stderr, "[ibkr] connecting to {} with client_id={}\n", address, client_id);
    auto connected = tws::Client::connect(address, client_id, settings.client);
    if (connected) {
      return std::move(connected).value();
    }
    const tws::Error& error = connected.error();
    if (error.code == kClientIdInUse && attempt < attempts) {
      fmt::print(stderr, "[ibkr] client_id={} is in use, trying the next one\n", client_id);
      continue;
    }
    return BrokerError::config(
        fmt::format("Failed to connect to TWS/Gateway at {} (client_id={}): {}{}", address,
                    client_id, error.text(), connect_hint(error, client_id)));
  }
}

Account account_for_code(const std::string& code) {
  Account account;
  account.id = code;
  account.name = code;
  account.currency = "USD";
  // True only when the code begins with "DU": "DU123" is paper money, "U1DU" is not. The
  // live-account guard in connect rests on this value.
  account.paper_money = code.rfind("DU", 0) == 0;
  return account;
}

}  // namespace

Result<BrokerConnection> connect(const Config& config, const IbkrSettings& settings) {
  const std::string address = gateway_address(config.broker);
  auto connected = connect_client(address, config.broker.client_id, settings);
  if (!connected) {
    return std::move(connected).error();
  }
  auto client = std::make_shared<tws::Client>(std::move(connected).value());
  fmt::print(stderr, "[ibkr] connected successfully (server_version={})\n",
             client->server_version());

  auto managed = client->managed_accounts();
  if (!managed) {
    return BrokerError::config("Failed to get managed accounts: " + managed.error().text());
  }
  if (managed->empty()) {
    return BrokerError::config("No managed accounts returned by TWS");
  }
  std::vector<Account> accounts;
  accounts.reserve(managed->size());
  for (const auto& code : *managed) {
    accounts.push_back(account_for_code(code));
  }
  // A configured account the gateway does not manage is refused: trading
  // another one in its place would go to an account nobody chose.
  const std::string account = config.account.id.value_or(managed->front());
  if (find_account(accounts, account) == nullptr) {
    return unknown_account(account, accounts);
  }
  BrokerState state = new_state();
  apply_event(state, event::Accounts{std::move(accounts), account_for_code(account)});

  if (!config.account.allow_live && state.current_account &&
      state.current_account->paper_money != true) {
    return BrokerError::live_account_guard(state.current_account->id,
                                           state.current_account->paper_money);
  }

  // An answered listing is applied also when empty: the state then knows
  // there are none. A failed one leaves that part unknown.
  if (auto positions = fetch_account_positions(*client, account)) {
    apply_event(state, event::Positions{account, std::move(*positions)});
  }
  if (auto orders = fetch_all_open_orders(*client)) {
    apply_event(state, event::Orders{account, std::move(*orders)});
  }
  if (auto metrics = fetch_account_summary(*client, account)) {
    apply_event(state, event::AccountMetrics{*metrics, account});
  }

  auto order_updates = client->order_updates();
  if (!order_updates) {
    return BrokerError::config("Failed to start order update stream: " +
                               order_updates.error().text());
  }
  auto pnl = client->pnl(account);
  if (!pnl) {
    return BrokerError::config("Failed to start P&L stream: " + pnl.error().text());
  }

  auto broker = std::make_shared<IbkrBroker>(std::move(client), account,
                                             std::make_shared<std::atomic<bool>>(false));
  auto start = make_event_stream_starter(broker, std::move(order_updates).value(),
                                         std::move(pnl).value(), settings);
  return BrokerConnection{std::move(state), std::move(broker), std::move(start)};
}

}  // namespace quorvane::ibkr
