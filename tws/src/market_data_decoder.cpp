/*
 * Turns the body of one incoming message into the record type that matches its kind.
 * read_market_data_message switches on the kind, places a fresh record in `message` and fills it
 * field by field from the reader; tick prices and sizes go through helpers that share read_size,
 * and completed orders go to read_completed_order. Fields are told apart only by position, so the
 * order of the reads is the format. A read that fails is recorded in the reader, not in the return
 * value.
 */
#include "market_data_decoder.hpp"

#include <algorithm>
#include <string>

#include "completed_order_decoder.hpp"

namespace tws {
namespace {

// Message versions from which a price tick carries its size and then its
// attribute mask.
constexpr int kPriceWithSize = 2;
constexpr int kPriceWithAttributes = 3;

constexpr int kCanAutoExecuteBit = 1 << 0;
constexpr int kPastLimitBit = 1 << 1;
constexpr int kPreOpenBit = 1 << 2;

// A size is decimal text that some gateways write with thousands
// separators.
std::optional<double> read_size(FieldReader& r) {
  // Looking at the raw text first lets a size without commas be parsed where it lies, with no
  // string built.
  const std::string_view raw = r.read_raw();
  if (!r.ok() || raw.find(',') == std::string_view::npos) {
    // The field's terminator follows its bytes, so they are a payload of one
    // field of their own.
    FieldReader one(std::string_view(raw.data(), r.ok() ? raw.size() + 1 : 0));
    const std::optional<double> size = one.read_decimal();
    // `one` is local and its failure would end with it, so the failure is handed on to `r`, the
    // reader the caller holds.
    if (!one.ok()) {
      r.reject("a size that is not a number");
    }
    return size;
  }
  // Drops the commas, so "1,200" is parsed as 1200. The reserved length covers every byte of the
  // field plus the terminator.
  std::string cleaned;
  cleaned.reserve(raw.size() + 1);
  std::copy_if(raw.begin(), raw.end(), std::back_inserter(cleaned),
               [](char c) { return c != ','; });
  // copy_if brings over only the field's own bytes, so the terminator has to be added before the
  // text can be read as a field.
  cleaned.push_back('\0');
  FieldReader one(cleaned);
  const std::optional<double> size = one.read_decimal();
  if (!one.ok()) {
    r.reject("a size that is not a number");
  }
  return size;
}

void read_tick_price(FieldReader& r, TickPrice& t) {
  const int version = r.read_int();
  t.tickerId = r.read_int();
  t.tickType = r.read_int();
  t.price = r.read_double_max();
  if (version >= kPriceWithSize) {
    t.size = read_size(r);
  }
  if (version >= kPriceWithAttributes) {
    // A mask of 5 (binary 101) sets canAutoExecute and preOpen and clears pastLimit. Other bits
    // are ignored.
    const int mask = r.read_int();
    t.attributes.canAutoExecute = (mask & kCanAutoExecuteBit) != 0;
    t.attributes.pastLimit = (mask & kPastLimitBit) != 0;
    t.attributes.preOpen = (mask & kPreOpenBit) != 0;
  }
}

void read_tick_size(FieldReader& r, TickSize& t) {
  r.skip(1);  // message version
  t.tickerId = r.read_int();
  t.tickType = r.read_int();
  t.size = read_size(r);
}

}  // namespace

// True means only that the kind was recognized: the record may be partly filled if a read failed,
// so the state of `r` decides whether it is usable. For other kinds neither `r` nor `message` is
// touched.
bool read_market_data_message(InMessage kind, FieldReader& r, int server_version,
                              IncomingMessage& message) {
  switch (kind) {
    case InMessage::TickPrice:
      read_tick_price(r, message.emplace<TickPrice>());
      return true;
    case InMessage::TickSize:
      read_tick_size(r, message.emplace<TickSize>());
      return true;
    case InMessage::TickString: {
      r.skip(1);  // message version
      auto& t = message.emplace<TickString>();
      t.tickerId = r.read_int();
      t.tickType = r.read_int();
      t.value = r.read_string();
      return true;
    }
    case InMessage::TickGeneric: {
      r.skip(1);  // message version
      auto& t = message.emplace<TickGeneric>();
      t.tickerId = r.read_int();
      t.tickType = r.read_int();
      t.value = r.read_double_max();
      return true;
    }
    case InMessage::TickReqParams: {
      // This body has no version field to skip; a skip here would lose the ticker id and shift the
      // later fields by one.
      auto& t = message.emplace<TickReqParams>();
      t.tickerId = r.read_int();
      t.minTick = r.read_double_max();
      t.bboExchange = r.read_string();
      t.snapshotPermissions = r.read_int();
      return true;
    }
    case InMessage::MarketDataType: {
      r.skip(1);  // message version
      auto& m = message.emplace<MarketDataType>();
      m.reqId = r.read_int();
      m.marketDataType = r.read_int();
      return true;
    }
    case InMessage::TickSnapshotEnd:
      r.skip(1);  // message version
      message.emplace<TickSnapshotEnd>().reqId = r.read_int();
      return true;
    case InMessage::CompletedOrder:
      read_completed_order(r, server_version, message.emplace<CompletedOrder>());
      return true;
    case InMessage::CompletedOrdersEnd:
      // Nothing is read, because the record's type alone carries the news.
      message.emplace<CompletedOrdersEnd>();
      return true;
    case InMessage::ExecutionDataEnd:
      r.skip(1);  // message version
      message.emplace<ExecutionDetailsEnd>().reqId = r.read_int();
      return true;
    case InMessage::PnLSingle: {
      // As with TickReqParams, the body starts directly with the id.
      auto& p = message.emplace<PnLSingle>();
      p.reqId = r.read_int();
      p.pos = r.read_decimal();
      p.dailyPnL = r.read_double_max();
      p.unrealizedPnL = r.read_double_max();
      p.realizedPnL = r.read_double_max();
      p.value = r.read_double_max();
      return true;
    }
    default:
      return false;
  }
}

// Repeats the cases of read_market_data_message, so a kind added there needs its name here as
// well. The views refer to string literals and stay valid for the whole run.
std::string_view market_data_message_name(InMessage kind) {
  switch (kind) {
    case InMessage::TickPrice:
      return "tick price";
    case InMessage::TickSize:
      return "tick size";
    case InMessage::TickString:
      return "tick string";
    case InMessage::TickGeneric:
      return "tick generic";
    case InMessage::TickReqParams:
      return "tick request parameters";
    case InMessage::MarketDataType:
      return "market data type";
    case InMessage::TickSnapshotEnd:
      return "tick snapshot end";
    case InMessage::CompletedOrder:
      return "completed order";
    case InMessage::CompletedOrdersEnd:
      return "completed orders end";
    case InMessage::ExecutionDataEnd:
      return "execution end";
    case InMessage::PnLSingle:
      return "single P&L";
    default:
      return {};
  }
}

}  // namespace tws
