#pragma once

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// The eleven contract fields that open orders, positions and executions share:
// conId, symbol, secType, lastTradeDateOrContractMonth, strike, right,
// multiplier, exchange, currency, localSymbol, tradingClass.
Contract read_contract_fields(FieldReader& reader);

}  // namespace tws
