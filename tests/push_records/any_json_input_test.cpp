/*
 * Stresses the record readers, the conversions and the strict parser with generated input, looking
 * for exceptions rather than for particular results. One test builds random JSON values, passes
 * them to the readers, converts those records that could be read, and then sends the dumped text
 * through the strict parser. The other feeds that parser random bytes. Both engines have fixed
 * seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dxtrade/push/push_records.hpp"
#include "dxtrade/push/short_locate_records.hpp"
#include "models/record_json.hpp"
#include "models/strict_json.hpp"

namespace quorvane {
namespace {

using nlohmann::json;

// Random JSON built from the keys and value shapes the readers care about, so
// that most values reach deep into the field tables.
class RandomJson {
 public:
  explicit RandomJson(unsigned seed) : engine_(seed) {}

  // Cases 0 to 6 are leaves, 7 is an array and the default is an object. Beyond depth 3 only
  // leaves can be drawn, which ends the recursion: containers occur at depths 0 to 3 and the
  // deepest values sit at depth 4.
  json value(int depth) {
    switch (pick(depth > 3 ? 7 : 9)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 1;
      case 2:
        // The engine gives 0 to 4294967295, so the shift yields the whole signed 32-bit range,
        // -2147483648 to 2147483647.
        return static_cast<std::int64_t>(engine_()) - (std::int64_t{1} << 31);
      case 3:
        // These are the top three unsigned 64-bit values, which do not fit in a signed 64-bit
        // field.
        return std::numeric_limits<std::uint64_t>::max() - pick(3);
      case 4:
        // The result is finite, which the round trip needs: JSON has no NaN or infinity, and
        // dump() would write them as null.
        return static_cast<double>(engine_()) / 7.0 - 1e9;
      case 5:
        return kKeys[pick(kKeys.size())];
      case 6:
        return std::numeric_limits<std::int64_t>::min() + pick(3);
      case 7: {
        json array = json::array();
        // Between 0 and 29 elements, so both empty arrays and arrays longer than a record's field
        // count turn up, for example more than the 15 of ShortLocateOrderWire.
        for (std::size_t i = pick(30); i > 0; --i) {
          array.push_back(value(depth + 1));
        }
        return array;
      }
      default: {
        json object = json::object();
        for (std::size_t i = pick(20); i > 0; --i) {
          // A key drawn twice overwrites the earlier member, so the object may end up smaller than
          // the count. It also never holds duplicates, which the strict parser would refuse on the
          // way back.
          object[kKeys[pick(kKeys.size())]] = value(depth + 1);
        }
        return object;
      }
    }
  }

 private:
  static constexpr std::array<const char*, 24> kKeys = {"id",
                                                        "orderId",
                                                        "legs",
                                                        "quantity",
                                                        "price",
                                                        "symbol",
                                                        "precision",
                                                        "positionKey",
                                                        "additionalFields",
                                                        "allMetrics",
                                                        "equity",
                                                        "currentAccount",
                                                        "availableAccounts",
                                                        "defaultRoutes",
                                                        "STOCK",
                                                        "requestId",
                                                        "status",
                                                        "rate",
                                                        "createdTime",
                                                        "expirationTime",
                                                        "offerQuantity",
                                                        "destinationCodes",
                                                        "instruments",
                                                        "tradeAssetTypes"};

  // The result lies in 0 to count - 1; count must not be zero, since it is the divisor.
  std::size_t pick(std::size_t count) { return engine_() % count; }

  // Every draw advances this one engine, so adding or moving a draw changes all values generated
  // after it.
  std::mt19937 engine_;
};

// Reads the value both as a single record and as a list of records. A failed Result is fine and is
// dropped; only an exception fails the test.
template <typename T>
void read_every_way(const json& value) {
  EXPECT_NO_THROW({
    (void)read_record<T>(value);
    (void)read_records<T>(value);
  });
}

TEST(AnyJsonInput, EveryReaderAndConversionReturnsWithoutThrowing) {
  RandomJson random(20261213);
  for (int round = 0; round < 3000; ++round) {
    const json value = random.value(0);
    read_every_way<Order>(value);
    read_every_way<OrderLeg>(value);
    read_every_way<Position>(value);
    read_every_way<PositionKey>(value);
    read_every_way<Instrument>(value);
    read_every_way<AccountMetrics>(value);
    read_every_way<QuoteWire>(value);
    read_every_way<TradeWire>(value);
    read_every_way<SummaryWire>(value);
    read_every_way<AccountsBody>(value);
    read_every_way<AccountMetricsBody>(value);
    read_every_way<DefaultRoutesBody>(value);
    read_every_way<ShortLocateDestinationsBody>(value);
    // Conversions need a record, so they run only when the read succeeded.
    EXPECT_NO_THROW({
      if (const auto account = read_record<DxTradeAccount>(value)) {
        (void)to_account(*account);
      }
      if (const auto order = read_record<ShortLocateOrderWire>(value)) {
        (void)to_short_locate(*order);
      }
      if (const auto update = read_record<ShortLocateUpdateBody>(value)) {
        (void)to_short_locate(*update);
      }
    });
    // Writing and strictly parsing again must give an equal value, which also covers the integers
    // at the 64-bit limits.
    const std::string text = value.dump();
    const Result<json> reparsed = parse_json_strict(text);
    ASSERT_TRUE(reparsed.ok()) << text;
    EXPECT_EQ(*reparsed, value);
  }
}

TEST(AnyJsonInput, ArbitraryBytesNeverThrowFromTheStrictParser) {
  std::mt19937 engine(7);
  // Characters of JSON syntax make many texts start out plausible. The bytes c3 a9 form a valid
  // UTF-8 character only when drawn in that order, and ff is never valid UTF-8.
  const std::string alphabet = "{}[]\",:0123456789.eE+-tfnrulasx\\ \xc3\xa9\xff\x00";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 0 to 39, so empty text is tried as well.
    for (std::size_t i = engine() % 40; i > 0; --i) {
      text.push_back(alphabet[engine() % alphabet.size()]);
    }
    EXPECT_NO_THROW((void)parse_json_strict(text));
  }
}

}  // namespace
}  // namespace quorvane
