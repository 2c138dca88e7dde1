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

// The object form of the records that come in long lists, read straight from
// a cursor over the text: the same record as read_into gives, or false where
// the cursor cannot read the text so or read_into would fail (the caller then
// reads the text as a document).
bool read_text_into(JsonCursor& cursor, Order& out);
bool read_text_into(JsonCursor& cursor, OrderLeg& out);
bool read_text_into(JsonCursor& cursor, PositionKey& out);
bool read_text_into(JsonCursor& cursor, Position& out);

}  // namespace quorvane
