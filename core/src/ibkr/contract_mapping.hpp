#pragma once

#include <string>
#include <string_view>

#include "models/records.hpp"
#include "tws/records.hpp"

namespace quorvane::ibkr {

// The name of a TWS security type ("STK" -> "Stock", "CASH" -> "ForexPair");
// a code outside the table reads Other("CODE"), the code quoted and escaped.
std::string security_type_name(std::string_view sec_type);

// One contract of a symbol search.
SymbolMatch symbol_match_from(const tws::ContractDescription& description);

// The instrument of a contract-details record.
Instrument instrument_from(const tws::ContractDetails& details);

}  // namespace quorvane::ibkr
