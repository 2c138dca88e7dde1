/*
 * Fetches the gateway's position listing and keeps the open positions of one account as domain
 * records. Each item is filtered and converted on the reader thread as it is decoded, so positions
 * of other accounts never enter the list.
 */
#include <cmath>
#include <utility>

#include "ibkr/account_fetch.hpp"
#include "ibkr/listing_fetch.hpp"

namespace quorvane::ibkr {

namespace {

Position position_from_tws(const tws::Position& item) {
  const std::string contract_id = std::to_string(item.contract.conId);
  Position position;
  // The account is part of the uid because several accounts can hold the same contract.
  position.uid = item.account + "-" + contract_id;
  position.accountId = item.account;
  position.positionKey = PositionKey{contract_id, item.contract.symbol};
  position.quantity = item.position;
  // The cost ignores the direction of the position: a short of -100 at an average of 25.5 costs
  // 2550. Without a size no cost is set.
  if (item.position) {
    position.cost = std::fabs(*item.position) * item.avgCost;
  }
  position.costBasis = item.avgCost;
  position.symbol = item.contract.symbol;
  return position;
}

}  // namespace

std::optional<std::vector<Position>> fetch_account_positions(tws::Client& client,
                                                             const std::string& account) {
  return fetch_listing<Position, tws::Position>(
      "positions",
      [&](tws::Receiver<tws::Position> receive) { return client.positions(std::move(receive)); },
      [&](tws::Position&& item, std::vector<Position>& positions) {
        // A size that is not a number is kept: only a real zero means closed.
        if (item.account != account || (item.position && *item.position == 0.0)) {
          return;
        }
        positions.push_back(position_from_tws(item));
      });
}

}  // namespace quorvane::ibkr
