#include <fmt/format.h>

#include <cmath>
#include <cstdio>

#include "ibkr/account_fetch.hpp"
#include "ibkr/chunked_list.hpp"

namespace quorvane::ibkr {

namespace {

Position position_from_tws(const tws::Position& item) {
  const std::string contract_id = std::to_string(item.contract.conId);
  Position position;
  position.uid = item.account + "-" + contract_id;
  position.accountId = item.account;
  position.positionKey = PositionKey{contract_id, item.contract.symbol};
  position.quantity = item.position;
  if (item.position) {
    position.cost = std::fabs(*item.position) * item.avgCost;
  }
  position.costBasis = item.avgCost;
  position.symbol = item.contract.symbol;
  return position;
}

}  // namespace

std::vector<Position> fetch_account_positions(tws::Client& client, const std::string& account) {
  // Filled by the receiver on the reader thread. Declared before the
  // subscription, whose release (at the latest on leaving) ends those calls.
  ChunkedList<Position> positions;
  auto subscription = client.positions([&](tws::Position&& item) {
    // A size that is not a number is kept: only a real zero means closed.
    if (item.account != account || (item.position && *item.position == 0.0)) {
      return;
    }
    positions.push_back(position_from_tws(item));
  });
  if (!subscription) {
    fmt::print(stderr, "[ibkr] failed to fetch positions: {}\n", subscription.error().text());
    return {};
  }
  subscription->wait_for_end();
  // An answer cut short (silence, a lost connection) is a failed fetch, not
  // a shorter list.
  if (const auto error = subscription->error()) {
    fmt::print(stderr, "[ibkr] failed to fetch positions: {}\n", error->text());
    return {};
  }
  return positions.take();
}

}  // namespace quorvane::ibkr
