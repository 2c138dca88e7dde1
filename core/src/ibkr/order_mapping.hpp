#pragma once

#include <string>
#include <string_view>

#include "models/records.hpp"
#include "tws/records.hpp"

namespace quorvane::ibkr {

// TWS order vocabulary to the domain's ("MKT" -> "MARKET", "Submitted" -> "WORKING", ...).
std::string order_type_from_tws(std::string_view tws_type);
std::string order_status_from_tws(std::string_view tws_status);
std::string time_in_force_from_tws(std::string_view tws_tif);
std::string side_from_tws(std::string_view tws_action);

// The domain order for an open-order record and, when one arrived for the
// same order, its latest status record.
Order build_order(const tws::OpenOrder& open_order, const tws::OrderStatus* status);

}  // namespace quorvane::ibkr
