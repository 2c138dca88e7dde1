#pragma once

// The market-data, completed-order, execution and single-position P&L
// requests, laid out as at every server version from kMinServerVersion to
// kMaxClientVersion (none of them changed in that range).

#include <string_view>

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws::request {

FieldWriter market_data_type(MarketDataKind kind);
// Streaming data of `contract` without generic ticks. An unknown contract id
// (0) and strike go out as empty fields.
FieldWriter market_data(int ticker_id, const Contract& contract);
FieldWriter cancel_market_data(int ticker_id);
FieldWriter completed_orders(bool api_only);
FieldWriter executions(int req_id, const ExecutionFilter& filter);
FieldWriter pnl_single(int req_id, std::string_view account, std::string_view model_code,
                       int con_id);
FieldWriter cancel_pnl_single(int req_id);

}  // namespace tws::request
