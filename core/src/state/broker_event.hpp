#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/records.hpp"

namespace quorvane {

// Account id -> instrument type -> route, as the DXtrade server announces it.
using DefaultRoutes = std::map<std::string, std::map<std::string, std::string>>;

namespace event {

struct Accounts {
  std::vector<Account> accounts;
  std::optional<Account> current;
};
struct AccountSwitched {
  std::string account_id;
};
struct AccountMetrics {
  quorvane::AccountMetrics metrics;
  std::string account_id;  // may be empty: applies to whatever account is current
};
struct Orders {
  std::string account_id;  // may be empty
  std::vector<Order> orders;
};
struct Positions {
  std::string account_id;  // may be empty
  std::vector<Position> positions;
};
struct Instruments {
  std::vector<Instrument> instruments;
};
struct PriceUpdate {
  Quote quote;
};
struct ShortLocateDestinations {
  std::vector<std::string> destinations;
};
struct ShortLocateUpdate {
  ShortLocate locate;
};
struct DefaultRoutes {
  quorvane::DefaultRoutes routes;
};
// The push reader's read timed out without data.
struct Idle {};

}  // namespace event

// The variant index is the kind's number (shown by the history probe).
using BrokerEvent = std::variant<event::Accounts, event::AccountSwitched, event::AccountMetrics,
                                 event::Orders, event::Positions, event::Instruments,
                                 event::PriceUpdate, event::ShortLocateDestinations,
                                 event::ShortLocateUpdate, event::DefaultRoutes, event::Idle>;

}  // namespace quorvane
