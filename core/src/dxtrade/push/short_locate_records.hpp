#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/json_fields.hpp"
#include "models/records.hpp"

// Short-locate push bodies, their JSON readers (see models/record_json.hpp
// for read_into, read_record<T> and read_records<T>) and their conversion
// into the ShortLocate record the state keeps.
namespace quorvane {

// One element of a SHORT_LOCATE_ORDER body. "orderId" is required; every
// other field but "rejectReason" may be absent but not null.
struct ShortLocateOrderWire {
  std::int64_t orderId = 0;
  std::string accountId;
  std::string accountCode;
  std::int64_t createdTime = 0;
  std::string state;
  std::string symbol;
  std::int64_t requestedQuantity = 0;
  std::int64_t offerQuantity = 0;
  std::int64_t filledQuantity = 0;
  double offerPrice = 0.0;
  double fillPrice = 0.0;
  double totalPrice = 0.0;
  std::string provider;
  std::int64_t expiresIn = 0;
  std::optional<std::string> rejectReason;
};

// The body of SHORT_LOCATE_UPDATE, _QUOTE, _STATUS and _REQUEST.
struct ShortLocateUpdateBody {
  std::optional<std::string> id;
  std::optional<std::string> requestId;
  std::optional<std::string> symbol;
  std::optional<std::int64_t> requestedQuantity;
  std::optional<std::int64_t> quantity;
  std::optional<std::string> destination;
  std::optional<std::string> status;
  std::optional<std::int64_t> availableQuantity;
  std::optional<double> rate;
  std::optional<double> ratePerShare;
  std::optional<double> totalCost;
  std::optional<std::string> expiresAt;
  std::optional<std::int64_t> expirationTime;
  std::optional<std::int64_t> createdTime;
  std::optional<std::string> message;
};

// The body of SHORT_LOCATE_DESTINATIONS; the list may be absent but not null.
struct ShortLocateDestinationsBody {
  std::vector<std::string> destinationCodes;
};

bool read_into(const nlohmann::json& value, ShortLocateOrderWire& out, std::string& error);
bool read_into(const nlohmann::json& value, ShortLocateUpdateBody& out, std::string& error);
bool read_into(const nlohmann::json& value, ShortLocateDestinationsBody& out, std::string& error);

// A locate order as the state keeps it; `now` stands in for a missing
// creation time.
ShortLocate to_short_locate(
    const ShortLocateOrderWire& order,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// An update as the state keeps it, or nothing when it names neither "id" nor
// "requestId".
std::optional<ShortLocate> to_short_locate(
    const ShortLocateUpdateBody& update,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace quorvane
