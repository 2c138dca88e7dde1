#include "ibkr/chunked_list.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quorvane::ibkr {
namespace {

// A record of about an order's size, which divides no page evenly.
struct WideRecord {
  std::size_t number = 0;
  std::array<char, 3000> padding{};
};

template <typename Record, typename Make, typename Number>
void expect_every_record_once_in_order(const std::vector<std::size_t>& lengths, Make make,
                                       Number number) {
  for (const std::size_t length : lengths) {
    ChunkedList<Record> list;
    for (std::size_t i = 0; i < length; ++i) {
      list.push_back(make(i));
    }
    ASSERT_EQ(list.size(), length);
    const std::vector<Record> records = list.take();
    ASSERT_EQ(records.size(), length);
    for (std::size_t i = 0; i < length; ++i) {
      ASSERT_EQ(number(records[i]), i) << "length " << length;
    }
    EXPECT_EQ(list.size(), 0U);
    EXPECT_TRUE(list.take().empty());
  }
}

// Lengths around the chunk boundaries (64, then doubling; for 32-byte strings
// the chunks turn to huge pages after 65,472 records), where a record could
// be lost or repeated.
TEST(ChunkedListTest, TakeGivesEveryRecordOnceInOrder) {
  expect_every_record_once_in_order<std::string>(
      {0, 1, 63, 64, 65, 191, 192, 193, 65'472, 65'473, 200'000},
      [](std::size_t i) { return std::to_string(i); },
      [](const std::string& record) { return std::stoul(record); });
  expect_every_record_once_in_order<WideRecord>(
      {700, 3'000},
      [](std::size_t i) {
        return WideRecord{i, {}};
      },
      [](const WideRecord& record) { return record.number; });
}

}  // namespace
}  // namespace quorvane::ibkr
