#include <gtest/gtest.h>

#include <string>

#include "orders/order_output.hpp"

namespace quorvane {
namespace {

// DXtrade's pre-check reply is shown pretty when it is JSON the writers can
// walk, else as the platform wrote it: nesting too deep to dump recursively
// stays text instead of overflowing the stack.
TEST(OrderPreviewOutput, ReplyIsPrettyJsonOrItsOwnText) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const struct {
    std::string reply;
    std::string text;
    nlohmann::json json_reply;
  } cases[] = {
      {R"({"commission":1.5})", "{\n  \"commission\": 1.5\n}\n", {{"commission", 1.5}}},
      {"not json", "not json\n", "not json"},
      {deep, deep + "\n", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40));
    OrderPreview preview;
    preview.reply = c.reply;
    EXPECT_EQ(preview_text(preview), c.text);
    EXPECT_EQ(preview_json(preview)["reply"], c.json_reply);
  }
}

}  // namespace
}  // namespace quorvane
