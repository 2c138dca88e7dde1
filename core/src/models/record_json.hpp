#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "models/json_fields.hpp"
#include "models/records.hpp"

// JSON reading of the domain records that the DXtrade platform sends. Each
// overload reads the object or array form of its record into `out` (which
// starts default-constructed) and returns false with the reader's error text,
// e.g. "invalid type: string \"10\", expected f64" or "invalid length 28,
// expected struct Order with 27 elements". read_record<T> and read_records<T>
// (models/json_fields.hpp) wrap them into Result values:
//   Result<std::vector<Order>> orders = read_records<Order>(body);
namespace quorvane {

bool read_into(const nlohmann::json& value, Order& out, std::string& error);
bool read_into(const nlohmann::json& value, OrderLeg& out, std::string& error);
bool read_into(const nlohmann::json& value, PositionKey& out, std::string& error);
bool read_into(const nlohmann::json& value, Position& out, std::string& error);
bool read_into(const nlohmann::json& value, Instrument& out, std::string& error);
bool read_into(const nlohmann::json& value, AccountMetrics& out, std::string& error);

}  // namespace quorvane
