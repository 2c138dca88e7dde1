#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "broker/broker_connection.hpp"
#include "commands/event_follower.hpp"
#include "config/config.hpp"
#include "live/order_desk.hpp"
#include "orders/bulk_plan.hpp"
#include "orders/journal.hpp"
#include "orders/order_output.hpp"
#include "orders/order_submission.hpp"

namespace quorvane {

// The live view's orders and cancels on the command line's order path: the
// summary at once, then the submission with its journal lines and its
// acknowledgement (submit_and_follow) and the bulk cancel and close
// (run_bulk). Each action runs on a thread of its own that follows the
// events the view hands on, so the view never waits for the broker.
class ViewOrderDesk final : public tui::OrderDesk {
 public:
  ViewOrderDesk(std::shared_ptr<Broker> broker, Journal& journal, TradingAccount account,
                BrokerType broker_type, std::chrono::milliseconds wait);
  // Waits for the actions still out, each bounded by the wait.
  ~ViewOrderDesk() override;

  void send(const tui::HotkeyOrder& order, const BrokerState& state, std::int64_t now_ms) override;
  void cancel_last(const BrokerState& state, std::int64_t now_ms) override;
  void cancel_all(const BrokerState& state, std::int64_t now_ms) override;
  void observe(const BrokerEvent& event, const BrokerState& state) override;
  void reconnected(std::shared_ptr<Broker> broker) override;
  std::vector<tui::ViewMessage> take_news(std::int64_t now_ms) override;

 private:
  struct Job {
    ChannelSender<BrokerEvent> events;
    std::thread thread;
  };
  // An action keeps the broker it started on, whatever the view connects to later.
  using Work = std::function<void(EventFollower& follower, Broker& broker)>;

  // Runs `work` on its own thread with a follower over a copy of the state
  // that the view's later events keep current.
  void start(const BrokerState& state, Work work);
  void run_plan(const BrokerState& state, BulkPlan plan);
  void post(tui::MessageKind kind, std::string text);
  class ViewSubmissionObserver;
  void tell(const SubmittedOrder& order);

  std::shared_ptr<Broker> broker_;  // only the view's thread touches the handle
  Journal& journal_;
  TradingAccount account_;
  BrokerType broker_type_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;  // guards the news and the last order id
  std::vector<tui::ViewMessage> news_;
  std::optional<std::string> last_order_id_;
  std::list<Job> jobs_;  // only the view's thread touches the list
};

}  // namespace quorvane
