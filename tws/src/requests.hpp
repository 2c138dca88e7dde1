/*
 * Declares one builder per request, each returning a FieldWriter that holds the finished payload
 * for the caller to frame and send.
 */
#pragma once

// The requests this client sends, laid out for server versions from
// kMinServerVersion to kMaxClientVersion.

#include <string>
#include <string_view>
#include <vector>

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws::request {

FieldWriter start_api(int client_id);
FieldWriter managed_accounts();
FieldWriter all_open_orders();
FieldWriter positions();
FieldWriter cancel_positions();
FieldWriter account_summary(int req_id, std::string_view group,
                            const std::vector<std::string>& tags);
FieldWriter cancel_account_summary(int req_id);
FieldWriter pnl(int req_id, std::string_view account, std::string_view model_code);
FieldWriter cancel_pnl(int req_id);
FieldWriter place_order(int server_version, int order_id, const Contract& contract,
                        const Order& order);
// Which fields are written depends on server_version, so it has to be the version in force on the
// connection; a payload built for one version can be misaligned for another.
FieldWriter cancel_order(int server_version, int order_id, const OrderCancel& cancel);
FieldWriter contract_details(int req_id, const Contract& contract);
FieldWriter matching_symbols(int req_id, std::string_view pattern);

}  // namespace tws::request
