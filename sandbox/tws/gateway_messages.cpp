/*
 * Builds the payloads the gateway sends, by appending fields to a FieldWriter in the order the
 * client reads them. Most functions begin with a start overload, which writes the message id and,
 * for layouts that have one, a version, and end with take(). Position on the wire is the only
 * thing that identifies a field, so unused ones go out as empty or default values and version
 * checks sit exactly where a layout gains or loses a field. Executions and commission reports are
 * first gathered into a GatewayExecution and then passed to overloads that take that record.
 */
#include "tws/gateway_messages.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "text/utf8.hpp"
#include "tws/gateway_contract_fields.hpp"
#include "tws/gateway_market_messages.hpp"
#include "tws/message_ids.hpp"
#include "tws/server_versions.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {
namespace {

// The request id of an execution pushed on a fill rather than listed.
constexpr int kNoRequest = -1;

// Versions from which the error message changes.
constexpr int kAsciiErrorText = 153;
constexpr int kAdvancedOrderReject = 166;
// Versions before the oldest our client decodes, at which contract data
// and symbol samples change.
constexpr int kSizeRules = 164;  // contract data loses its version field
// Contract data carries a lone size minimum tick at exactly this version; one version later three
// size fields take its place.
constexpr int kFractionalSizeSupport = 163;
// The number of empty fields that stand for the fund section. A different count would shift the
// ineligibility count written after it.
constexpr int kFundFieldCount = 17;

// Decodes one UTF-8 sequence of one to four valid bytes; the length picks the mask that strips the
// marker bits of the lead byte. For C3 A9, 0xC3 & 0x1F gives 3, and (3 << 6) | 0x29 gives 0xE9.
// The length is not checked here, so callers must pass a complete sequence.
std::uint32_t code_point(std::string_view sequence) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t value = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return value;
}

// Gateways send error texts in ASCII: every other character becomes a
// "\uXXXX" escape of its UTF-16 code units.
std::string escape_non_ascii(std::string_view text) {
  // Repairing the text first lets the loop rely on whole sequences, which code_point requires.
  const std::string valid = to_valid_utf8(text);
  std::string out;
  for (std::size_t pos = 0; pos < valid.size();) {
    const std::size_t length = utf8_sequence_length(valid, pos);
    if (length == 1) {
      out += valid[pos];
    } else {
      std::uint32_t value = code_point(std::string_view(valid).substr(pos, length));
      if (value >= 0x10000) {
        value -= 0x10000;
        out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (value >> 10), 0xDC00 + (value & 0x3FF));
      } else {
        out += fmt::format("\\u{:04x}", value);
      }
    }
    // Advances by the whole sequence, so continuation bytes are never taken for characters of
    // their own.
    pos += length;
  }
  return out;
}

// Room for the common small message at once, not by doubling.
constexpr std::size_t kSmallMessageBytes = 256;

::tws::FieldWriter start(::tws::InMessage id, int version) {
  ::tws::FieldWriter fields(kSmallMessageBytes);
  fields.add(static_cast<int>(id)).add(version);
  return fields;
}

::tws::FieldWriter start(::tws::InMessage id) {
  ::tws::FieldWriter fields(kSmallMessageBytes);
  // For layouts without a version field, or where the caller decides on one, as contract data does
  // for older servers.
  fields.add(static_cast<int>(id));
  return fields;
}

}  // namespace

// Unlike the other messages this one has no message id: the server version is its first field.
std::string handshake_reply(int server_version, std::string_view connection_time) {
  ::tws::FieldWriter fields;
  fields.add(server_version).add(connection_time);
  return fields.take();
}

// The accounts travel as a single comma-separated field, such as "A,B", not as a count with
// entries. No accounts give an empty field.
std::string managed_accounts_message(const std::vector<std::string>& accounts) {
  std::string list;
  for (const std::string& account : accounts) {
    if (!list.empty()) {
      list += ',';
    }
    list += account;
  }
  return start(::tws::InMessage::ManagedAccounts, 1).add(list).take();
}

std::string next_valid_id_message(int order_id) {
  return start(::tws::InMessage::NextValidId, 1).add(order_id).take();
}

std::string error_message(int server_version, int id, int code, std::string_view text) {
  ::tws::FieldWriter fields = start(::tws::InMessage::Error, 2);
  // Clients below version 153 get the text as it is, because the escapes belong to the newer
  // layout.
  fields.add(id).add(code).add(server_version >= kAsciiErrorText ? escape_non_ascii(text)
                                                                 : std::string(text));
  // From 166 on the layout ends with one more field, sent empty here; it must stay last.
  if (server_version >= kAdvancedOrderReject) {
    fields.add_empty();
  }
  return fields.take();
}

// Shared by position and open-order messages, so a field added or moved here changes both layouts.
// The contract details that GatewayContract does not supply go out as fixed blanks or zero.
void add_contract_fields(::tws::FieldWriter& fields, const GatewayContract& contract) {
  fields.add(contract.con_id)
      .add(contract.symbol)
      .add(contract.sec_type)
      .add_empty()  // last trade date or contract month
      .add(0.0)     // strike
      .add_empty()  // right
      .add_empty()  // multiplier
      .add(contract.exchange)
      .add(contract.currency)
      .add(contract.local_symbol)
      .add(contract.trading_class);
}

std::string position_message(const GatewayPosition& position) {
  ::tws::FieldWriter fields = start(::tws::InMessage::Position, 3);
  fields.add(position.account);
  add_contract_fields(fields, position.contract);
  fields.add(position.position).add(position.average_cost);
  return fields.take();
}

std::string position_end_message() {
  return start(::tws::InMessage::PositionEnd, 1).take();
}

std::string account_summary_message(int request_id, const GatewaySummaryValue& value) {
  return start(::tws::InMessage::AccountSummary, 1)
      .add(request_id)
      .add(value.account)
      .add(value.tag)
      .add(value.value)
      .add(value.currency)
      .take();
}

std::string account_summary_end_message(int request_id) {
  return start(::tws::InMessage::AccountSummaryEnd, 1).add(request_id).take();
}

// An explicit remaining amount wins; otherwise it is derived, so an order for 100 with 30 filled
// reports 70.
std::string order_status_message(const GatewayOrder& order) {
  return start(::tws::InMessage::OrderStatus)
      .add(order.order_id)
      .add(order.status)
      .add(order.filled)
      .add(order.remaining.value_or(order.quantity - order.filled))
      .add(order.average_fill_price)
      .add(order.perm_id)
      .add(order.parent_id)
      .add(order.last_fill_price)
      .add(order.client_id)
      .add_empty()  // why held
      .add(0.0)     // market cap price
      .take();
}

std::string open_order_end_message() {
  return start(::tws::InMessage::OpenOrderEnd, 1).take();
}

std::string pnl_message(int request_id, const GatewayPnL& pnl) {
  return start(::tws::InMessage::PnL)
      .add(request_id)
      .add(pnl.daily)
      .add(pnl.unrealized)
      .add(pnl.realized)
      .take();
}

std::string contract_data_message(int server_version, int request_id,
                                  const GatewayListedContract& listed) {
  const GatewayContract& c = listed.contract;
  ::tws::FieldWriter fields = start(::tws::InMessage::ContractData);
  // The version is written by hand because it exists only below 164, which is why start is called
  // without one.
  if (server_version < kSizeRules) {
    fields.add(8);  // message version
  }
  fields.add(request_id).add(c.symbol).add(c.sec_type).add_empty();  // last trade date or month
  // An additional field, not a replacement: the combined date-or-month field above is sent to old
  // and new servers alike.
  if (server_version >= ::tws::version::kLastTradeDate) {
    fields.add_empty();  // last trade date
  }
  fields
      .add(0.0)     // strike
      .add_empty()  // right
      .add(c.exchange)
      .add(c.currency)
      .add(c.local_symbol)
      .add(c.trading_class)  // market name
      .add(c.trading_class)
      .add(c.con_id)
      .add(listed.min_tick);
  if (server_version < kSizeRules) {
    fields.add(1);  // market data size multiplier
  }
  // The long name is escaped to ASCII at any server version, whereas error texts are escaped only
  // from 153. The zero for security ids is a count, so no id pairs follow it.
  fields.add(listed.multiplier)
      .add("ACTIVETIM,AD,ADJUST,ALERT,ALGO,ALLOC,LMT,MKT,STP,STPLMT,TRAIL")  // order types
      .add("SMART," + listed.primary_exchange)                               // valid exchanges
      .add(1)                                                                // price magnifier
      .add(0)  // underlying contract id
      .add(escape_non_ascii(listed.long_name))
      .add(listed.primary_exchange)
      .add_empty()  // contract month
      .add_empty()  // industry
      .add_empty()  // category
      .add_empty()  // subcategory
      .add(listed.time_zone)
      .add(listed.trading_hours)
      .add(listed.liquid_hours)
      .add_empty()               // economic value rule
      .add(::tws::kUnsetDouble)  // economic value multiplier
      .add(0)                    // security ids
      .add(1)                    // aggregation group
      .add_empty()               // underlying symbol
      .add_empty()               // underlying security type
      .add("26,26")              // market rule ids
      .add_empty()               // real expiration date
      .add(c.sec_type == "STK" ? "COMMON" : "");
  // Equality is intended: 162 gets no size field, 163 gets this one, and 164 gets the three below
  // instead.
  if (server_version == kFractionalSizeSupport) {
    fields.add(1.0);  // size minimum tick
  }
  if (server_version >= kSizeRules) {
    fields.add(1.0).add(1.0).add(100.0);  // minimum size, size increment, suggested increment
  }
  // Depends on the security type as well as the version, so a stock gets no fund fields even on a
  // new server.
  if (server_version >= ::tws::version::kFundDataFields && c.sec_type == "FUND") {
    for (int i = 0; i < kFundFieldCount; ++i) {
      fields.add_empty();
    }
  }
  if (server_version >= ::tws::version::kIneligibilityReasons) {
    // A count of zero, so no reason entries follow.
    fields.add(0);  // ineligibility reasons
  }
  return fields.take();
}

std::string contract_data_end_message(int request_id) {
  return start(::tws::InMessage::ContractDataEnd, 1).add(request_id).take();
}

// Writes the number of matches and then one block per contract; no matches give just the request
// id and 0. The pointers are dereferenced unchecked, so they must be non-null and stay valid
// during the call.
std::string symbol_samples_message(int server_version, int request_id,
                                   const std::vector<const GatewayListedContract*>& found) {
  ::tws::FieldWriter fields = start(::tws::InMessage::SymbolSamples);
  fields.add(request_id).add(static_cast<int>(found.size()));
  for (const GatewayListedContract* listed : found) {
    const GatewayContract& c = listed->contract;
    fields.add(c.con_id)
        .add(c.symbol)
        .add(c.sec_type)
        .add(listed->primary_exchange)
        .add(c.currency)
        .add(static_cast<int>(listed->derivative_sec_types.size()));
    // The count written just before tells the client how many types to read, so both must come
    // from the same list.
    for (const std::string& type : listed->derivative_sec_types) {
      fields.add(type);
    }
    // Checked inside the loop because the two fields close each contract's block, not the message
    // as a whole.
    if (server_version >= kBondIssuerId) {
      fields.add(listed->description).add_empty();  // issuer id
    }
  }
  return fields.take();
}

// Sends a fresh fill through the same record and layout as a listed execution, with -1 in place of
// a request id.
std::string execution_message(int server_version, const GatewayOrder& order,
                              const GatewayFill& fill) {
  return execution_message(server_version, kNoRequest, fill_execution(order, fill));
}

std::string commission_report_message(const std::string& exec_id, double commission,
                                      const std::string& currency) {
  // Only the id, commission and currency are filled in; the other members keep their defaults.
  GatewayExecution execution;
  execution.exec_id = exec_id;
  execution.commission = commission;
  execution.contract.currency = currency;
  return commission_report_message(execution);
}

// Combines what belongs to the order (ids, account, contract, reference) with what belongs to the
// single fill. The cumulative amount and average price are taken from the fill as given, not
// summed here, and the commission is left unset.
GatewayExecution fill_execution(const GatewayOrder& order, const GatewayFill& fill) {
  GatewayExecution execution;
  execution.exec_id = fill.exec_id;
  execution.order_id = order.order_id;
  execution.client_id = order.client_id;
  execution.perm_id = order.perm_id;
  execution.account = order.account;
  execution.contract = order.contract;
  // Executions name the side differently from orders. The match is exact: any action other than
  // "BUY" is reported as sold.
  execution.side = order.action == "BUY" ? "BOT" : "SLD";
  execution.shares = fill.shares;
  execution.price = fill.price;
  execution.cumulative = fill.cumulative;
  execution.average_price = fill.average_price;
  execution.time = fill.time;
  execution.order_ref = order.order_ref;
  return execution;
}

}  // namespace quorvane::sandbox::tws
