// The shared order path: the journal's "sending" line is on the disk before
// the broker gets the order, and the outcome's line follows what the front
// end was told.
#include "orders/order_submission.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "unused_broker.hpp"

namespace quorvane {
namespace {

// Parses the file one line at a time. A missing file gives an empty list, while a line that is not
// complete JSON makes parse throw, which fails the test.
std::vector<nlohmann::json> journal_lines(const std::filesystem::path& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

// Takes the order with the answer the test gives, noting how many journal
// lines were on the disk at that moment.
class SubmitBroker final : public UnusedBroker {
 public:
  // The path must be the one the test's Journal writes to, or the count taken in submit_order says
  // nothing about the order of the steps.
  SubmitBroker(std::filesystem::path journal, Result<OrderReceipt> answer)
      : journal_(std::move(journal)), answer_(std::move(answer)) {}

  Result<OrderReceipt> submit_order(const OrderTicket&) override {
    // Reads the file afresh instead of asking the Journal, so a line still held in a buffer would
    // not be counted.
    lines_when_sent = journal_lines(journal_).size();
    return answer_;
  }

  std::string broker_name() const override { return "submit"; }

  std::size_t lines_when_sent = 0;

 private:
  std::filesystem::path journal_;
  Result<OrderReceipt> answer_;
};

// Keeps the callbacks in the order they arrive, so a test can compare the whole sequence. The stop
// reason is fixed at construction and given at each call of stopped_by; nullopt means that nothing
// stops the wait.
class RecordingObserver final : public SubmissionObserver {
 public:
  explicit RecordingObserver(std::optional<std::string> stop) : stop_(std::move(stop)) {}
  void submitting() override { steps.push_back("submitting"); }
  void awaiting() override { steps.push_back("awaiting"); }
  std::optional<std::string> stopped_by() override { return stop_; }
  void finished(const SubmittedOrder& order) override {
    // The outcome is taken from the journal entry, so the step shows what the front end was told
    // in the journal's own word, as in "finished filled".
    steps.push_back("finished " + order.entry.outcome);
  }

  std::vector<std::string> steps;

 private:
  std::optional<std::string> stop_;
};

// Each test gets a journal path in a folder that SetUp removes but does not create, so writing the
// journal has to work from a folder that is not there yet.
class OrderSubmission : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        ("order_submission_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    path = folder_ / "journal.jsonl";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::filesystem::path path;
  std::ostringstream warnings;
  // The lambda runs once for each fixture object, so every test starts with its own unchanged
  // market order.
  OrderTicket ticket = [] {
    OrderTicket market;
    market.symbol = "AAPL";
    market.side = "BUY";
    market.order_type = "MARKET";
    market.quantity = 10;
    market.time_in_force = "DAY";
    return market;
  }();
};

// Shows the given orders to the watcher, as the event stream would.
FollowEvents pushing(std::vector<Order> orders) {
  // The orders are captured by value because the returned function runs after this one's parameter
  // is gone. The deadline is ignored: once the orders have been shown it returns at once, so no
  // test sits out its timeout.
  return [orders](std::chrono::steady_clock::time_point, const EventWatcher& watcher) {
    const BrokerState state;
    for (const Order& order : orders) {
      // Each order goes out as an event of its own, and a watcher that returns true has seen
      // enough, so the rest are not shown.
      if (watcher(event::Orders{"DXP-1001", {order}}, state)) {
        return;
      }
    }
  };
}

// The pushed order has the id "7" of the receipt and the status FILLED, which ends the wait with
// the outcome "filled".
TEST_F(OrderSubmission, JournalsSendingBeforeTheOrderGoesOutAndTheAcknowledgementAfter) {
  Order filled;
  filled.orderId = "7";
  filled.status = "FILLED";
  SubmitBroker broker(path, OrderReceipt{"{\"orderId\":7}", "7", std::nullopt, {}});
  Journal journal(path, "dxtrade", "DXP-1001", warnings);
  RecordingObserver observer(std::nullopt);
  const SubmittedOrder submitted =
      submit_and_follow(broker, journal, ticket, order_journal_entry(ticket), pushing({filled}),
                        std::chrono::milliseconds(1000), observer);
  // One line means that just "sending" was on the disk when the broker was called. Zero would mean
  // the order went out unrecorded, two that an outcome was written before the answer.
  EXPECT_EQ(broker.lines_when_sent, 1U);
  EXPECT_EQ(observer.steps,
            (std::vector<std::string>{"submitting", "awaiting", "finished filled"}));
  EXPECT_EQ(submitted.acknowledgement.outcome, OrderOutcome::Filled);
  const auto lines = journal_lines(path);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0]["outcome"], "sending");
  EXPECT_EQ(lines[0]["parameters"]["symbol"], "AAPL");
  EXPECT_EQ(lines[1]["outcome"], "filled");
  EXPECT_EQ(lines[1]["request_id"], "7");
  EXPECT_EQ(lines[1]["reply"], "{\"orderId\":7}");
  EXPECT_TRUE(warnings.str().empty()) << warnings.str();
}

TEST_F(OrderSubmission, OutcomeOfAFailureOrAStoppedWait) {
  struct Case {
    const char* name;
    Result<OrderReceipt> answer;
    std::optional<std::string> stop;
    const char* outcome;
    nlohmann::json error;
  };
  // An answered HTTP 400 is a definite refusal, but after a timeout the order may have reached the
  // broker, so its outcome is "unknown". The last two rows have a receipt and no order event: a
  // stop is recorded with its reason as the error, and a wait that merely ends has a null error.
  const std::vector<Case> cases = {
      {"refused", BrokerError::http("HTTP 400: no such symbol"), std::nullopt, "refused",
       "HTTP error: HTTP 400: no such symbol"},
      {"unanswered", BrokerError::http_unanswered("timed out"), std::nullopt, "unknown",
       "HTTP error: timed out"},
      {"stopped", OrderReceipt{"", "8", std::nullopt, {}}, "interrupted by SIGINT", "unknown",
       "interrupted by SIGINT"},
      {"no word", OrderReceipt{"", "9", std::nullopt, {}}, std::nullopt, "unknown", nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's journal, so that the two lines counted below belong to this row
    // alone.
    std::filesystem::remove_all(folder_);
    SubmitBroker broker(path, row.answer);
    Journal journal(path, "dxtrade", "DXP-1001", warnings);
    RecordingObserver observer(row.stop);
    // No order is pushed, so a row with a receipt can end only by the stop reason or by the event
    // source returning without news.
    const SubmittedOrder submitted =
        submit_and_follow(broker, journal, ticket, order_journal_entry(ticket), pushing({}),
                          std::chrono::milliseconds(50), observer);
    // A receipt is handed back whenever the broker gave one, even if the outcome stayed "unknown";
    // the first two rows have none.
    EXPECT_EQ(submitted.receipt.has_value(), static_cast<bool>(row.answer));
    EXPECT_EQ(observer.steps.back(), std::string("finished ") + row.outcome);
    const auto lines = journal_lines(path);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1]["outcome"], row.outcome);
    // In the "no word" row nullptr becomes a JSON null, so the journal line is expected to hold
    // null there and not an empty string.
    EXPECT_EQ(lines[1]["error"], row.error);
  }
}

}  // namespace
}  // namespace quorvane
