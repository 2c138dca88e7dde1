#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "broker/order_ticket.hpp"
#include "models/records.hpp"
#include "tws/records.hpp"

namespace quorvane::ibkr {

// The stock contract of every order and contract-details request: the
// symbol on SMART in US dollars.
tws::Contract stock_contract(const std::string& symbol);

// Domain order vocabulary to TWS's: "MARKET", "LIMIT", "STOP", "STOP_LIMIT"
// and "TRAIL" are placed; any other type has no TWS type here.
std::optional<std::string> order_type_to_tws(std::string_view type);
// "BUY" buys; every other text sells.
std::string side_to_tws(std::string_view side);
// "GTC", "IOC" and "FOK" are kept; every other text is a day order.
std::string time_in_force_to_tws(std::string_view time_in_force);

// TWS order vocabulary to the domain's ("MKT" -> "MARKET", "Submitted" -> "WORKING", ...).
std::string order_type_from_tws(std::string_view tws_type);
std::string order_status_from_tws(std::string_view tws_status);
std::string time_in_force_from_tws(std::string_view tws_tif);
std::string side_from_tws(std::string_view tws_action);

// The what-if figures as the broker interface gives them; empty texts are
// absent, like the figures TWS left unset.
OrderPreview preview_from(const tws::OrderPreview& figures);

// The domain order for an open-order record and, when one arrived for the
// same order, its latest status record.
Order build_order(const tws::OpenOrder& open_order, const tws::OrderStatus* status);

}  // namespace quorvane::ibkr
