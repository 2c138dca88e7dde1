#pragma once

#include <string>

#include "models/records.hpp"

namespace quorvane {

enum class JsonLayout { Compact, Pretty };

// An order as a JSON object with its 23 written members in declaration order
// (instruments and the three time stamps are never written); absent values
// and numbers that are not finite are null. Pretty puts each member on its own
// line, nested levels indented by two spaces.
std::string write_order_json(const Order& order, JsonLayout layout);
// A leg as a JSON object with its eight members in declaration order.
std::string write_order_leg_json(const OrderLeg& leg, JsonLayout layout);

}  // namespace quorvane
