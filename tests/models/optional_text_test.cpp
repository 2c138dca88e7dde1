// OptionalText keeps short texts inside and longer ones on the heap; either
// way it must behave as the std::optional<std::string> it stands for: absent
// is not the empty text, and copies, moves and assignments never share or
// lose a text (ASan sees a double free or a read after free here).

#include "models/optional_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quorvane {
namespace {

TEST(OptionalTextTest, AbsentIsNotTheEmptyText) {
  const OptionalText absent;
  const OptionalText empty("");
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_NE(absent, empty);
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(empty, "");
  EXPECT_NE(absent, "");
  EXPECT_EQ(absent.value_or("?"), "?");
  EXPECT_EQ(absent, std::optional<std::string>());
  EXPECT_NE(absent, std::optional<std::string>(""));
}

// Lengths on both sides of the inline limit, each through every way a value
// is made, copied, moved and replaced.
TEST(OptionalTextTest, KeepsEveryLengthThroughCopiesMovesAndAssignments) {
  for (const std::size_t length : {0, 1, 11, 12, 13, 40, 70000}) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    if (length > 0) {
      text.front() = 'a';
      text.back() = 'z';
    }
    const OptionalText made(text);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, text);
    EXPECT_EQ(made->size(), length);

    OptionalText copy = made;
    EXPECT_EQ(copy, made);
    OptionalText moved = std::move(copy);
    EXPECT_EQ(moved, text);
    EXPECT_FALSE(copy.has_value());  // a move leaves the source absent

    OptionalText replaced("a text longer than twelve characters");
    replaced = made;
    EXPECT_EQ(replaced, text);
    replaced = replaced;
    EXPECT_EQ(replaced, text);
    replaced = *replaced;  // assigned from a view of itself
    EXPECT_EQ(replaced, text);
    replaced.emplace("short");
    EXPECT_EQ(replaced, "short");
    replaced = std::nullopt;
    EXPECT_FALSE(replaced.has_value());

    std::swap(moved, replaced);
    EXPECT_FALSE(moved.has_value());
    EXPECT_EQ(replaced, text);
    EXPECT_EQ(replaced, std::optional<std::string>(text));
  }
}

TEST(OptionalTextTest, ComparesByText) {
  EXPECT_EQ(OptionalText("WORKING"), OptionalText(std::string("WORKING")));
  EXPECT_NE(OptionalText("WORKING"), OptionalText("WORKINGX"));
  EXPECT_NE(OptionalText("a text longer than twelve"), OptionalText("a text longer than twelvf"));
  EXPECT_EQ(OptionalText("FILLED"), std::string("FILLED"));
  EXPECT_EQ(OptionalText("FILLED"), std::optional<std::string>("FILLED"));
}

}  // namespace
}  // namespace quorvane
