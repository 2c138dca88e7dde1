/*
 * Calls the console event handler directly, without a real console event, and checks what it
 * returns and which signal is noted. An InterruptCatch stands for a running command: while it
 * exists events are noted in it, and ending it lets a waiting close, logoff or shutdown handler
 * return.
 */
#include "terminal/console_events.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <future>
#include <optional>

#include "terminal/interrupt_signals.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// The handler may block, so it runs on its own thread, started at once by std::launch::async.
std::future<BOOL> send(DWORD event) {
  return std::async(std::launch::async, [event] { return handle_console_event(event); });
}

TEST(ConsoleEvents, CtrlCIsNotedAtOnceAndASecondOneEndsTheProcess) {
  const InterruptCatch interrupts;
  EXPECT_EQ(handle_console_event(CTRL_C_EVENT), TRUE);
  EXPECT_EQ(caught_interrupt(), SIGINT);
  // FALSE passes the event on to the next handler, and the system's default one ends the process.
  EXPECT_EQ(handle_console_event(CTRL_BREAK_EVENT), FALSE);
  EXPECT_EQ(caught_interrupt(), SIGINT);
}

TEST(ConsoleEvents, CloseLogoffAndShutdownWaitUntilTheInterruptIsHandled) {
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    // Held in an optional so that the test can end the catch midway with reset.
    std::optional<InterruptCatch> interrupts(std::in_place);
    auto handled = send(event);
    EXPECT_EQ(handled.wait_for(300ms), std::future_status::timeout) << event;
    EXPECT_EQ(caught_interrupt(), SIGTERM) << event;
    // The command has journalled its outcome and ends the catch.
    interrupts.reset();
    ASSERT_EQ(handled.wait_for(1s), std::future_status::ready) << event;
    EXPECT_EQ(handled.get(), TRUE) << event;
  }
}

TEST(ConsoleEvents, ACloseAfterCtrlCAlsoWaitsForItsOutcome) {
  std::optional<InterruptCatch> interrupts(std::in_place);
  ASSERT_EQ(handle_console_event(CTRL_C_EVENT), TRUE);
  auto handled = send(CTRL_CLOSE_EVENT);
  EXPECT_EQ(handled.wait_for(300ms), std::future_status::timeout);
  // The close does not replace the signal noted first.
  EXPECT_EQ(caught_interrupt(), SIGINT);
  interrupts.reset();
  ASSERT_EQ(handled.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(handled.get(), TRUE);
}

}  // namespace
}  // namespace quorvane
