#include "tws/gateway_messages.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "text/utf8.hpp"
#include "tws/gateway_contract_fields.hpp"
#include "tws/message_ids.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {
namespace {

// Versions from which the error message changes.
constexpr int kAsciiErrorText = 153;
constexpr int kAdvancedOrderReject = 166;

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
    pos += length;
  }
  return out;
}

::tws::FieldWriter start(::tws::InMessage id, int version) {
  ::tws::FieldWriter fields;
  fields.add(static_cast<int>(id)).add(version);
  return fields;
}

::tws::FieldWriter start(::tws::InMessage id) {
  ::tws::FieldWriter fields;
  fields.add(static_cast<int>(id));
  return fields;
}

}  // namespace

std::string handshake_reply(int server_version, std::string_view connection_time) {
  ::tws::FieldWriter fields;
  fields.add(server_version).add(connection_time);
  return fields.payload();
}

std::string managed_accounts_message(const std::vector<std::string>& accounts) {
  std::string list;
  for (const std::string& account : accounts) {
    if (!list.empty()) {
      list += ',';
    }
    list += account;
  }
  return start(::tws::InMessage::ManagedAccounts, 1).add(list).payload();
}

std::string next_valid_id_message(int order_id) {
  return start(::tws::InMessage::NextValidId, 1).add(order_id).payload();
}

std::string error_message(int server_version, int id, int code, std::string_view text) {
  ::tws::FieldWriter fields = start(::tws::InMessage::Error, 2);
  fields.add(id).add(code).add(server_version >= kAsciiErrorText ? escape_non_ascii(text)
                                                                 : std::string(text));
  if (server_version >= kAdvancedOrderReject) {
    fields.add_empty();
  }
  return fields.payload();
}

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
  return fields.payload();
}

std::string position_end_message() {
  return start(::tws::InMessage::PositionEnd, 1).payload();
}

std::string account_summary_message(int request_id, const GatewaySummaryValue& value) {
  return start(::tws::InMessage::AccountSummary, 1)
      .add(request_id)
      .add(value.account)
      .add(value.tag)
      .add(value.value)
      .add(value.currency)
      .payload();
}

std::string account_summary_end_message(int request_id) {
  return start(::tws::InMessage::AccountSummaryEnd, 1).add(request_id).payload();
}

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
      .payload();
}

std::string open_order_end_message() {
  return start(::tws::InMessage::OpenOrderEnd, 1).payload();
}

std::string pnl_message(int request_id, const GatewayPnL& pnl) {
  return start(::tws::InMessage::PnL)
      .add(request_id)
      .add(pnl.daily)
      .add(pnl.unrealized)
      .add(pnl.realized)
      .payload();
}

}  // namespace quorvane::sandbox::tws
