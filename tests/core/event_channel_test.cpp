/*
 * Drives a channel from make_channel through its blocking, non-blocking and timed takes, mostly
 * with a second thread on the sending side. The tests rest on ownership: copies of the sender keep
 * the channel open, and moving a handle into a short-lived local is how a test drops it. Closed is
 * expected once the senders are gone and the queue is drained.
 */
#include "broker/event_channel.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorvane {
namespace {

using namespace std::chrono_literals;

TEST(EventChannelTest, TakesInOrderThenReportsClosedWhenEverySenderIsGone) {
  auto [sender, receiver] = make_channel<int>();
  constexpr int kThreads = 4;
  // Thread t sends t * 1000 to t * 1000 + 999, so dividing by 1000 gives the producer back: 2345
  // came from thread 2.
  constexpr int kPerThread = 1000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([copy = sender, t] {
      for (int i = 0; i < kPerThread; ++i) {
        copy.send(t * kPerThread + i);
      }
    });
  }
  { auto gone = std::move(sender); }

  // Starts below zero because producer 0 begins with the value 0, which has to pass the strict
  // comparison.
  std::vector<int> last_seen(kThreads, -1);
  int received = 0;
  for (;;) {
    auto taken = receiver.take();
    if (taken.status == TakeStatus::Closed) {
      break;
    }
    ASSERT_EQ(taken.status, TakeStatus::Value);
    const int producer = *taken.value / kPerThread;
    EXPECT_GT(*taken.value, last_seen[producer]);  // per-sender order is kept
    last_seen[producer] = *taken.value;
    ++received;
  }
  // Joined after the loop, so values are taken while the producers are still sending.
  for (auto& producer : producers) {
    producer.join();
  }
  EXPECT_EQ(received, kThreads * kPerThread);
}

TEST(EventChannelTest, NonBlockingAndDeadlineTakes) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_EQ(receiver.try_take().status, TakeStatus::Empty);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(receiver.take_for(50ms).status, TakeStatus::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);

  std::thread late([s = sender] {
    std::this_thread::sleep_for(20ms);
    s.send(7);
  });
  // The 20 ms sleep is far below the 5 s limit, so this take has to be woken by the value and not
  // by its deadline.
  auto taken = receiver.take_for(5s);
  late.join();
  ASSERT_EQ(taken.status, TakeStatus::Value);
  EXPECT_EQ(*taken.value, 7);

  sender.send(8);
  { auto gone = std::move(sender); }
  EXPECT_EQ(*receiver.try_take().value, 8);  // queued values outlive the senders
  EXPECT_EQ(receiver.try_take().status, TakeStatus::Closed);
  EXPECT_EQ(receiver.take_for(1s).status, TakeStatus::Closed);
}

TEST(EventChannelTest, SendFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_channel<int>();
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(1));
}

TEST(EventChannelTest, BlockedTakeWakesWhenLastSenderLeavesAnotherThread) {
  auto [sender, receiver] = make_channel<int>();
  // Moves the one sender into the thread, leaving none alive here; the lambda is mutable because a
  // const capture could not be moved from.
  std::thread leaver([s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    auto gone = std::move(s);
  });
  EXPECT_EQ(receiver.take().status, TakeStatus::Closed);
  leaver.join();
}

}  // namespace
}  // namespace quorvane
