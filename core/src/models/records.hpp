#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/optional_text.hpp"

namespace quorvane {

// A JSON value kept as the platform sent it (compact text), never interpreted.
struct RawJson {
  std::string text;
  // Compares text, not meaning: {"a":1} and {"a":1.0} are unequal, as are two objects with the
  // same keys in another order.
  friend bool operator==(const RawJson&, const RawJson&) = default;
};

// Absent values mean "not known", never zero. Member order is the JSON array
// order of each record. The records that come in long lists (orders, their
// legs, positions) keep their texts as OptionalText.

struct OrderLeg {
  OptionalText instrument;
  OptionalText positionEffect;
  std::optional<double> price;
  std::optional<double> legRatio;
  std::optional<double> quantity;
  std::optional<double> filledQuantity;
  std::optional<double> remainingQuantity;
  std::optional<double> averagePrice;
  // A price holding NaN makes a leg unequal even to its own copy, since NaN never equals itself;
  // the same goes for the other records with doubles.
  friend bool operator==(const OrderLeg&, const OrderLeg&) = default;
};

struct Order {
  OptionalText account;
  OptionalText orderId;
  OptionalText orderCode;
  std::optional<std::int64_t> version;
  OptionalText clientOrderId;
  OptionalText actionCode;
  std::optional<std::int64_t> legCount;
  OptionalText type;
  OptionalText instrument;
  OptionalText status;
  std::optional<bool> finalStatus;
  OptionalText side;
  OptionalText tif;
  std::optional<std::vector<OrderLeg>> legs;
  OptionalText issueTime;
  OptionalText transactionTime;
  OptionalText orderChainId;
  std::optional<double> quantity;
  std::optional<double> limitPrice;
  std::optional<double> averagePrice;
  std::optional<double> filledQuantity;
  std::optional<double> remainingQuantity;
  OptionalText timeInForce;
  std::optional<RawJson> instruments;
  std::optional<std::int64_t> createdTime;
  std::optional<std::int64_t> modifiedTime;
  std::optional<std::int64_t> lastFillTime;
  // The trigger of a stop, stop-limit or trailing-stop order, as the
  // Interactive Brokers connector builds it; not part of the platform's
  // order records, which are read and written without it.
  std::optional<double> stopPrice;
  friend bool operator==(const Order&, const Order&) = default;
};

struct PositionKey {
  OptionalText instrumentId;
  OptionalText positionCode;
  friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

struct Position {
  OptionalText uid;
  OptionalText accountId;
  // An absent key is not equal to a present key whose two members are both absent.
  std::optional<PositionKey> positionKey;
  std::optional<double> quantity;
  std::optional<double> cost;
  std::optional<double> costBasis;
  std::optional<double> openCost;
  std::optional<double> marginRate;
  std::optional<std::int64_t> time;
  std::optional<std::int64_t> modifiedTime;
  OptionalText userLogin;
  std::optional<RawJson> takeProfit;
  std::optional<RawJson> stopLoss;
  OptionalText symbol;
  friend bool operator==(const Position&, const Position&) = default;
};

// Uses std::optional<std::string>, unlike the list records, so its texts are reached as
// std::string rather than as a view.
struct Instrument {
  std::optional<std::string> id;
  std::optional<std::string> symbol;
  std::optional<std::string> description;
  std::optional<std::string> type;
  std::optional<std::string> subtype;
  std::optional<std::string> currency;
  std::optional<std::int32_t> currencyPrecision;
  std::optional<std::int32_t> precision;
  std::optional<double> pipsSize;
  std::optional<double> quantityIncrement;
  std::optional<std::int32_t> quantityPrecision;
  std::optional<double> priceIncrement;
  std::optional<double> lotSize;
  std::optional<double> multiplier;
  std::optional<bool> open;
  std::optional<std::string> tradingHours;
  // std::map sorts by key, so equality does not depend on the order in which entries were
  // inserted.
  std::optional<std::map<std::string, std::string>> additionalFields;
  friend bool operator==(const Instrument&, const Instrument&) = default;
};

struct AccountMetrics {
  std::optional<double> availableFunds;
  std::optional<double> openPl;
  std::optional<double> equity;
  std::optional<double> initialMargin;
  std::optional<double> maintenanceMargin;
  std::optional<double> netLiquidation;
  std::optional<double> cashWithoutLoan;
  std::optional<double> stockBuyingPower;
  std::optional<double> settledFunds;
  std::optional<double> dayClosedPl;
  std::optional<double> dayNetPl;
  std::optional<double> dayOpenPl;
  friend bool operator==(const AccountMetrics&, const AccountMetrics&) = default;
};

// id is a plain string: it cannot be marked absent and starts empty, unlike the members after it.
struct Account {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> cash_type;
  std::optional<std::vector<std::string>> trade_asset_types;
  std::optional<std::string> currency;
  std::optional<bool> paper_money;
  friend bool operator==(const Account&, const Account&) = default;
};

struct Quote {
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<double> last;
  std::optional<std::int64_t> time;
  std::string symbol;
  std::optional<double> bid_size{};
  std::optional<double> ask_size{};
  std::optional<double> last_size{};
  std::optional<double> volume{};  // of the day
  std::optional<double> previous_close{};
  // True when the broker shows delayed data for an account without a
  // subscription; absent where the broker does not say.
  std::optional<bool> delayed{};
  friend bool operator==(const Quote&, const Quote&) = default;
};

// One execution of an order, with what its commission report said.
struct Fill {
  std::string exec_id;
  std::string order_id;
  std::string account;
  std::string symbol;
  std::string side;  // "BUY" or "SELL"
  std::optional<double> quantity;
  std::optional<double> price;
  std::optional<double> commission;
  std::string commission_currency;
  std::optional<double> realized_pnl;
  std::optional<std::int64_t> time;  // epoch milliseconds
  friend bool operator==(const Fill&, const Fill&) = default;
};

struct SymbolMatch {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> type;
  friend bool operator==(const SymbolMatch&, const SymbolMatch&) = default;
};

// A new enumerator also needs a case in short_locate_status_name, or its name falls through to
// "Pending".
enum class ShortLocateStatus { Pending, Quoted, Accepted, Declined, Expired, Failed };

// The value name, which is also its diagnostic text.
const char* short_locate_status_name(ShortLocateStatus status);

// The numbers here start at zero rather than absent; whether there is an offer at all is told by
// the optional in ShortLocate.
struct ShortLocateOffer {
  std::string expires_at;
  std::int64_t quantity = 0;
  double price_per_share = 0.0;
  // Stored, not computed: setting quantity to 100 and price_per_share to 0.05 leaves this at 0.0
  // until it is assigned.
  double total_cost = 0.0;
  friend bool operator==(const ShortLocateOffer&, const ShortLocateOffer&) = default;
};

struct ShortLocate {
  std::string id;
  std::string symbol;
  std::string destination;
  std::string created_at;
  // Independent of status: changing one does not set or clear the other.
  std::optional<ShortLocateOffer> offer;
  std::int64_t requested_quantity = 0;
  ShortLocateStatus status = ShortLocateStatus::Pending;
  friend bool operator==(const ShortLocate&, const ShortLocate&) = default;
};

}  // namespace quorvane
