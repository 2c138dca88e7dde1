#include "ibkr/chunked_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::ibkr {
namespace {

// Lengths around the chunk boundary, where a record could be lost or repeated.
TEST(ChunkedListTest, TakeGivesEveryRecordOnceInOrder) {
  for (const int length : {0, 1, 511, 512, 513, 1024, 1500}) {
    ChunkedList<std::string> list;
    for (int i = 0; i < length; ++i) {
      list.push_back(std::to_string(i));
    }
    ASSERT_EQ(list.size(), static_cast<std::size_t>(length));
    const std::vector<std::string> records = list.take();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
      ASSERT_EQ(records[static_cast<std::size_t>(i)], std::to_string(i)) << "length " << length;
    }
    EXPECT_EQ(list.size(), 0U);
    EXPECT_TRUE(list.take().empty());
  }
}

}  // namespace
}  // namespace quorvane::ibkr
