/*
 * Turns one payload from the gateway into a typed message or a protocol error. decode_payload
 * reads the identifier, lets a callback read the body, and then checks that the body was consumed
 * exactly. The callback in decode_message builds open orders, order statuses and positions
 * directly in the caller's variant, offers other known kinds to the market data decoder, and
 * leaves the rest to read_body. Fields are positional, so the order of reads in each body reader
 * is the wire format. The readers here do not test for failure themselves; decode_payload asks the
 * FieldReader once they are done.
 */
#include "tws/decoder.hpp"

#include <cstdint>
#include <string>

#include "contract_data_decoder.hpp"
#include "contract_fields.hpp"
#include "market_data_decoder.hpp"
#include "open_order_decoder.hpp"
#include "tws/message_ids.hpp"
#include "tws/server_versions.hpp"
#include "tws/wire.hpp"
#include "unicode_escapes.hpp"

namespace tws {
namespace {

void read_position(FieldReader& r, Position& p) {
  r.skip(1);  // message version, 3 for every gateway we accept
  p.account = r.read_string();
  p.contract = read_contract_fields(r);
  p.position = r.read_decimal();
  p.avgCost = r.read_double();
}

// Unlike a position, this body is read without skipping a version first; a skip here would shift
// each later value by one field.
void read_order_status(FieldReader& r, OrderStatus& s) {
  s.orderId = r.read_int();
  s.status = r.read_string();
  s.filled = r.read_decimal();
  s.remaining = r.read_decimal();
  s.avgFillPrice = r.read_double();
  s.permId = r.read_long();
  s.parentId = r.read_int();
  s.lastFillPrice = r.read_double();
  s.clientId = r.read_int();
  s.whyHeld = r.read_string();
  s.mktCapPrice = r.read_double_max();
}

// The contract's fields sit between the order id and the execution id, so the calls must stay
// interleaved as they are. `e` refers into `d`, so filling it fills the result.
ExecutionDetails read_execution(FieldReader& r, int server_version) {
  ExecutionDetails d;
  d.reqId = r.read_int();
  Execution& e = d.execution;
  e.orderId = r.read_int();
  d.contract = read_contract_fields(r);
  e.execId = r.read_string();
  e.time = r.read_string();
  e.acctNumber = r.read_string();
  e.exchange = r.read_string();
  e.side = r.read_string();
  e.shares = r.read_decimal();
  e.price = r.read_double();
  e.permId = r.read_long();
  e.clientId = r.read_int();
  e.liquidation = r.read_int();
  e.cumQty = r.read_decimal();
  e.avgPrice = r.read_double();
  e.orderRef = r.read_string();
  e.evRule = r.read_string();
  e.evMultiplier = r.read_double_max();
  e.modelCode = r.read_string();
  e.lastLiquidity = r.read_int();
  // The field is read only from servers at or above this version. Reading it from an older one
  // would run past the body, and not reading it from a newer one would leave a field over, which
  // decode_payload rejects.
  if (server_version >= version::kPendingPriceRevision) {
    e.pendingPriceRevision = r.read_bool();
  }
  return d;
}

// The report carries no request id, which is why Connection hands it to the executions listings
// under way instead of to one request.
CommissionReport read_commission_report(FieldReader& r) {
  r.skip(1);  // message version
  CommissionReport c;
  c.execId = r.read_string();
  c.commission = r.read_double();
  c.currency = r.read_string();
  c.realizedPNL = r.read_double_max();
  c.yield = r.read_double_max();
  c.yieldRedemptionDate = r.read_int();
  return c;
}

AccountSummaryItem read_account_summary(FieldReader& r) {
  r.skip(1);  // message version
  AccountSummaryItem item;
  item.reqId = r.read_int();
  item.account = r.read_string();
  item.tag = r.read_string();
  item.value = r.read_string();
  item.currency = r.read_string();
  return item;
}

PnL read_pnl(FieldReader& r) {
  PnL p;
  p.reqId = r.read_int();
  p.dailyPnL = r.read_double();
  p.unrealizedPnL = r.read_double_max();
  p.realizedPnL = r.read_double_max();
  return p;
}

Notice read_notice(FieldReader& r) {
  r.skip(1);  // message version
  Notice n;
  n.id = r.read_int();
  n.code = r.read_int();
  // Gateways send non-ASCII text of errors as \uXXXX escapes.
  n.message = decode_unicode_escapes(r.read_string());
  n.advancedOrderRejectJson = decode_unicode_escapes(r.read_string());
  return n;
}

// Splits the list at commas and drops empty entries: "A,,B," yields A and B, and an empty list
// yields no accounts.
ManagedAccounts read_managed_accounts(FieldReader& r) {
  r.skip(1);  // message version
  ManagedAccounts m;
  const std::string list = r.read_string();
  std::size_t start = 0;
  // After the last entry `start` becomes size + 1, which ends the loop. At `start` == size, as
  // after a trailing comma, find returns npos and the pass adds nothing.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) {
      comma = list.size();
    }
    if (comma > start) {
      m.accounts.push_back(list.substr(start, comma - start));
    }
    start = comma + 1;
  }
  return m;
}

// For messages whose body is just a version. It still has to be skipped, or decode_payload would
// report it as a field left over.
template <typename Message>
Message read_version_only(FieldReader& r) {
  r.skip(1);
  return Message{};
}

// Besides wording errors, this decides through is_known which messages are decoded at all. A kind
// named neither here nor by market_data_message_name becomes an UnhandledMessage, even if a reader
// for it exists.
std::string_view message_name(InMessage id) {
  switch (id) {
    case InMessage::OrderStatus:
      return "order status";
    case InMessage::Error:
      return "error";
    case InMessage::OpenOrder:
      return "open order";
    case InMessage::NextValidId:
      return "next valid id";
    case InMessage::ExecutionData:
      return "execution";
    case InMessage::ManagedAccounts:
      return "managed accounts";
    case InMessage::OpenOrderEnd:
      return "open order end";
    case InMessage::CommissionReport:
      return "commission report";
    case InMessage::Position:
      return "position";
    case InMessage::PositionEnd:
      return "position end";
    case InMessage::AccountSummary:
      return "account summary";
    case InMessage::AccountSummaryEnd:
      return "account summary end";
    case InMessage::PnL:
      return "P&L";
    case InMessage::ContractData:
      return "contract data";
    case InMessage::ContractDataEnd:
      return "contract data end";
    case InMessage::SymbolSamples:
      return "symbol samples";
    default: {
      const std::string_view name = market_data_message_name(id);
      return name.empty() ? "unknown" : name;
    }
  }
}

// Every message but the records of listings, which decode_message reads in
// place.
IncomingMessage read_body(InMessage id, FieldReader& r, int server_version) {
  switch (id) {
    case InMessage::Error:
      return read_notice(r);
    case InMessage::NextValidId: {
      r.skip(1);
      return NextValidId{r.read_int()};
    }
    case InMessage::ExecutionData:
      return read_execution(r, server_version);
    case InMessage::ManagedAccounts:
      return read_managed_accounts(r);
    case InMessage::OpenOrderEnd:
      return read_version_only<OpenOrderEnd>(r);
    case InMessage::CommissionReport:
      return read_commission_report(r);
    case InMessage::PositionEnd:
      return read_version_only<PositionEnd>(r);
    case InMessage::AccountSummary:
      return read_account_summary(r);
    case InMessage::AccountSummaryEnd:
      r.skip(1);  // message version
      return AccountSummaryEnd{r.read_int()};
    case InMessage::PnL:
      return read_pnl(r);
    case InMessage::ContractData:
      return read_contract_details(r, server_version);
    case InMessage::ContractDataEnd:
      r.skip(1);  // message version
      return ContractDetailsEnd{r.read_int()};
    case InMessage::SymbolSamples:
      return read_symbol_samples(r);
    default:
      break;
  }
  // Reached by a kind that has a name but no reader. Nothing of its body has been consumed, so
  // decode_payload then fails if any fields follow the identifier.
  return UnhandledMessage{static_cast<int>(id)};
}

bool is_known(int id) {
  return message_name(static_cast<InMessage>(id)) != "unknown";
}

// Reads a payload's identifier, then its body with `read(kind, reader)`, and
// checks that the body was whole.
template <typename ReadBody>
Result<void> decode_payload(std::string_view payload, ReadBody read) {
  FieldReader reader(payload);
  const int id = reader.read_int();
  if (!reader.ok()) {
    return Error{ErrorKind::Protocol, "unreadable message: " + reader.failure()};
  }
  const auto kind = static_cast<InMessage>(id);
  // False means the body was left unread on purpose, so the checks below do not apply and the
  // payload counts as decoded.
  if (!read(kind, reader)) {
    return {};
  }
  const std::string name(message_name(kind));
  // Asked before at_end, so that a failed read is reported with its own cause and not as surplus
  // fields.
  if (!reader.ok()) {
    return Error{ErrorKind::Protocol, "unreadable " + name + " message: " + reader.failure()};
  }
  // The identifier counts as field 0, hence the minus one: with the identifier and three body
  // fields read, the text names field 3.
  if (!reader.at_end()) {
    return Error{ErrorKind::Protocol, "unreadable " + name +
                                          " message: fields left over after field " +
                                          std::to_string(reader.fields_read() - 1)};
  }
  return {};
}

}  // namespace

// On failure `message` may already hold a partly filled record, so callers must look at the result
// before using it.
Result<void> decode_message(std::string_view payload, int server_version,
                            IncomingMessage& message) {
  return decode_payload(payload, [&](InMessage kind, FieldReader& reader) {
    // A kind this decoder does not know is a success, not an error; its id is kept in the
    // UnhandledMessage.
    if (!is_known(static_cast<int>(kind))) {
      message = UnhandledMessage{static_cast<int>(kind)};
      return false;
    }
    // A snapshot brings thousands of these records, open orders of
    // kilobytes each: they are read where they stay instead of being moved on.
    switch (kind) {
      case InMessage::OpenOrder:
        // emplace destroys the previous alternative and returns a fresh record, so nothing of an
        // earlier message shows through when the variant is reused.
        read_open_order(reader, server_version, message.emplace<OpenOrder>());
        break;
      case InMessage::OrderStatus:
        read_order_status(reader, message.emplace<OrderStatus>());
        break;
      case InMessage::Position:
        read_position(reader, message.emplace<Position>());
        break;
      default:
        // A true result means the message has been set already; only a kind the market data
        // decoder declines goes on to read_body.
        if (!read_market_data_message(kind, reader, server_version, message)) {
          message = read_body(kind, reader, server_version);
        }
    }
    return true;
  });
}

// Reads just the identifier with a reader of its own, so the payload can still be decoded from its
// start. ok() has to come after read_int, since it reports on that read.
bool is_open_order(std::string_view payload) {
  FieldReader reader(payload);
  return reader.read_int() == static_cast<int>(InMessage::OpenOrder) && reader.ok();
}

Result<void> decode_open_order(std::string_view payload, int server_version, OpenOrdersItem& item) {
  // The callback below ignores the kind it is given, so this test alone keeps another message from
  // being read as an open order. `item` is untouched when it fails.
  if (!is_open_order(payload)) {
    return Error{ErrorKind::Protocol, "not an open-order message"};
  }
  return decode_payload(payload, [&](InMessage, FieldReader& reader) {
    read_open_order(reader, server_version, item.emplace<OpenOrder>());
    return true;
  });
}

// Decodes into a local variant, so a partly filled record is dropped on failure and the caller
// gets either a whole message or the error.
Result<IncomingMessage> decode_message(std::string_view payload, int server_version) {
  IncomingMessage message = UnhandledMessage{};
  if (auto decoded = decode_message(payload, server_version, message); !decoded) {
    return decoded.error();
  }
  return message;
}

}  // namespace tws
