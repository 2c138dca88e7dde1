/*
 * Builds a synthetic push stream from index arithmetic alone, so the same SnapshotSize gives the
 * same bytes on every run. Small builders turn an index into one JSON record, list() gathers
 * records into an array, envelope() wraps it as a message, and FrameWriter prefixes, groups and
 * stores the text. Positions, orders and quotes pick their instrument by remainder, which keeps
 * their symbols and ids within the generated instruments. The writer holds back a partly filled
 * frame, so it has to be flushed before the snapshot is returned.
 */
#include "push_snapshot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "text/utf8.hpp"

namespace quorvane::bench {

namespace {

using nlohmann::json;

constexpr std::int64_t kAccountId = 1402117;
constexpr std::int64_t kBaseTime = 1765584000000;  // a trading day in December 2025
constexpr std::size_t kInstrumentsPerMessage = 200;
constexpr std::size_t kQuotesPerMessage = 20;

// Descriptions with accents and CJK text, so that message lengths counted in
// UTF-16 units differ from byte counts.
constexpr std::array<const char*, 4> kDescriptions = {
    "Apple Inc. Common Stock", "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale SA",
    "Nestl\xC3\xA9 S.A. \xE2\x80\x94 ADR", "\xE6\x97\xA5\xE6\x9C\xAC\xE9\x9B\xBB\xE4\xBF\xA1"};

// Pads to at least four digits and grows beyond them: 7 gives SYM0007, 12345 gives SYM12345.
std::string symbol(std::size_t i) {
  return fmt::format("SYM{:04}", i);
}

json envelope(const char* type, json body) {
  return {{"type", type}, {"accountId", kAccountId}, {"body", std::move(body)}};
}

// The id 10000 + i and symbol(i) are the keys that position() and order() recompute for the
// instrument they refer to; change them together.
json instrument(std::size_t i) {
  return {{"id", 10000 + i},
          {"symbol", symbol(i)},
          {"description", kDescriptions[i % kDescriptions.size()]},
          {"type", "STOCK"},
          {"subtype", "COMMON"},
          {"currency", "USD"},
          {"currencyPrecision", 2},
          {"precision", 2},
          {"pipsSize", 0.01},
          {"quantityIncrement", 1},
          {"quantityPrecision", 0},
          {"priceIncrement", 0.01},
          {"lotSize", 1},
          {"multiplier", 1},
          {"open", true},
          {"tradingHours", "09:30-16:00 America/New_York"},
          {"additionalFields", {{"exchange", "XNAS"}, {"isin", fmt::format("US{:010}", i)}}},
          {"marginRate", 0.25}};
}

// Every third position is short: i = 0 gives -10, i = 1 gives 11 and i = 501 gives -11. cost is
// the signed quantity times the price, so it is negative for a short one. instruments must not be
// zero, as it is the divisor that picks the instrument held.
json position(std::size_t i, std::size_t instruments) {
  const std::size_t held = i % instruments;
  const double quantity = (i % 3 == 0 ? -1.0 : 1.0) * static_cast<double>(10 + i % 500);
  const double price = 10.0 + static_cast<double>(i % 9000) / 7.0;
  return {
      {"uid", fmt::format("pos-{}", i)},
      {"accountId", std::to_string(kAccountId)},
      {"positionKey",
       {{"instrumentId", 10000 + held}, {"positionCode", fmt::format("{}-{}", symbol(held), i)}}},
      {"quantity", quantity},
      {"cost", quantity * price},
      {"costBasis", price},
      {"openCost", quantity * price},
      {"marginRate", 0.25},
      {"time", kBaseTime + static_cast<std::int64_t>(i) * 1000},
      {"modifiedTime", kBaseTime + static_cast<std::int64_t>(i) * 1500},
      {"userLogin", "trader.one"},
      {"takeProfit", nullptr},
      {"stopLoss", nullptr}};
}

// Even indexes buy and odd ones sell: i = 3 gives quantity -103 at price 21. The client id
// multiplies i by an odd constant modulo 2^32, which scatters neighbouring indexes yet stays
// distinct and within eight hex digits; i = 1 gives web-9e3779b1-0001. The extra braces around
// legs make it an array holding one object, while instruments becomes an object keyed by the
// symbol.
json order(std::size_t i, std::size_t instruments) {
  const std::string traded = symbol(i % instruments);
  const double quantity = (i % 2 == 0 ? 1.0 : -1.0) * static_cast<double>(100 + i % 900);
  const double price = 20.0 + static_cast<double>(i % 5000) / 3.0;
  const std::int64_t created = kBaseTime + static_cast<std::int64_t>(i) * 997;
  return {{"account", std::to_string(kAccountId)},
          {"orderId", 880000000 + i},
          {"orderCode", fmt::format("{}:{}", kAccountId, i)},
          {"version", 1 + i % 4},
          {"clientOrderId", fmt::format("web-{:08x}-{:04x}", i * 2654435761u % 4294967296u, i)},
          {"actionCode", "NEW"},
          {"legCount", 1},
          {"type", i % 4 == 0 ? "MARKET" : "LIMIT"},
          {"status", "WORKING"},
          {"finalStatus", false},
          {"legs",
           {{{"instrument", traded},
             {"positionEffect", "OPENING"},
             {"positionCode", nullptr},
             {"price", price},
             {"legRatio", 1},
             {"quantity", quantity},
             {"filledQuantity", 0},
             {"remainingQuantity", quantity},
             {"averagePrice", 0}}}},
          {"executions", json::array()},
          {"orderChainId", 880000000 + i},
          {"priceOffset", nullptr},
          {"quantity", quantity},
          {"limitPrice", price},
          {"timeInForce", i % 3 == 0 ? "DAY" : "GTC"},
          {"instruments", {{traded, {{"id", 10000 + i % instruments}}}}},
          {"createdTime", created},
          {"modifiedTime", created + 2500}};
}

// With more quotes than instruments the symbols repeat, each later quote dated i milliseconds
// after the base time.
json quote(std::size_t i, std::size_t instruments) {
  const double mid = 20.0 + static_cast<double>(i % 7000) / 11.0;
  return {{"symbol", symbol(i % instruments)},
          {"bid", mid - 0.01},
          {"ask", mid + 0.01},
          {"markPrice", mid},
          {"date", kBaseTime + static_cast<std::int64_t>(i)}};
}

template <typename MakeRecord>
json list(std::size_t first, std::size_t count, MakeRecord make) {
  // Starting from an explicit array makes a count of zero yield [] instead of null.
  json records = json::array();
  for (std::size_t i = first; i < first + count; ++i) {
    records.push_back(make(i));
  }
  return records;
}

class FrameWriter {
 public:
  explicit FrameWriter(PushSnapshot& snapshot) : snapshot_(snapshot) {}

  // Adds a message to the frame being filled; a frame is sent once it holds
  // `per_frame` messages.
  void add(const json& message, std::size_t per_frame) {
    // dump() leaves non-ASCII characters as UTF-8, so the prefix has to come from utf16_length: an
    // accented e is two bytes but counts as one. The text is moved into messages only after it has
    // been copied into the frame.
    std::string text = message.dump();
    pending_ += fmt::format("{}|{}", utf16_length(text), text);
    snapshot_.messages.push_back(std::move(text));
    if (++pending_count_ >= per_frame) {
      flush();
    }
  }

  // Flushes first so that messages already waiting keep their place ahead of the raw frame.
  void add_raw_frame(std::string frame) {
    flush();
    snapshot_.frames.push_back(std::move(frame));
  }

  void flush() {
    if (pending_count_ == 0) {
      return;
    }
    snapshot_.frames.push_back(std::move(pending_));
    // A moved-from string has no specified content, so it is cleared before the next frame is
    // built in it.
    pending_.clear();
    pending_count_ = 0;
  }

 private:
  PushSnapshot& snapshot_;
  std::string pending_;
  std::size_t pending_count_ = 0;
};

}  // namespace

PushSnapshot make_push_snapshot(const SnapshotSize& size) {
  PushSnapshot snapshot;
  FrameWriter writer(snapshot);
  writer.add_raw_frame("36|3f2504e0-4f89-41d3-9a0c-0305e82c3301|30000|X|");

  const json account = {{"id", kAccountId},
                        {"accountCode", "QV-1402117"},
                        {"paperMoney", true},
                        {"cashType", "MARGIN"},
                        {"tradeAssetTypes", {"STOCK", "OPTION"}},
                        {"currency", "USD"}};
  // This message and the metrics after it fill one frame of two.
  writer.add(envelope("ACCOUNTS",
                      {{"currentAccount", account}, {"availableAccounts", json::array({account})}}),
             2);
  writer.add(envelope("ACCOUNT_METRICS", {{"allMetrics",
                                           {{"availableFunds", 250000.5},
                                            {"openPl", -1234.25},
                                            {"equity", 512345.75},
                                            {"initialMargin", 120000},
                                            {"stockBuyingPower", 1000000}}}}),
             2);

  // The last message takes the remainder: 450 instruments give 200, 200 and 50. With none, no
  // INSTRUMENTS message is made, whereas POSITIONS and ORDERS are sent even when empty.
  for (std::size_t first = 0; first < size.instruments; first += kInstrumentsPerMessage) {
    const std::size_t count = std::min(kInstrumentsPerMessage, size.instruments - first);
    writer.add(envelope("INSTRUMENTS", list(first, count, instrument)), 2);
  }
  // An odd number of instrument messages leaves one waiting; without this flush it would share the
  // frame of the POSITIONS message.
  writer.flush();
  writer.add(
      envelope("POSITIONS", list(0, size.positions,
                                 [&](std::size_t i) { return position(i, size.instruments); })),
      1);
  writer.add(envelope("ORDERS", list(0, size.orders,
                                     [&](std::size_t i) { return order(i, size.instruments); })),
             1);
  for (std::size_t first = 0; first < size.quotes; first += kQuotesPerMessage) {
    const std::size_t count = std::min(kQuotesPerMessage, size.quotes - first);
    writer.add(envelope("QUOTE", list(first, count,
                                      [&](std::size_t i) { return quote(i, size.instruments); })),
               5);
  }
  // Sends the last quote frame when it holds fewer than five messages.
  writer.flush();
  return snapshot;
}

}  // namespace quorvane::bench
