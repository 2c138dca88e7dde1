#include "commands/live_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "commands/follow_start.hpp"
#include "commands/order_sending.hpp"
#include "commands/view_order_desk.hpp"
#include "live/live_view.hpp"
#include "main/connector_choice.hpp"
#include "main/exit_status.hpp"
#include "output/event_lines.hpp"
#include "output/record_json_output.hpp"
#include "view/view_model.hpp"

namespace quorvane {

namespace {

// A follow is taken in pieces this long, so that a wait without end never
// asks the clock for a time past its range.
constexpr std::chrono::hours kFollowPiece{1};

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A pushed position may name only its instrument id; the state knows the
// symbol, as it fills it for its own positions.
BrokerEvent with_symbols(const BrokerEvent& event, const BrokerState& state) {
  const auto* positions = std::get_if<event::Positions>(&event);
  if (positions == nullptr) {
    return event;
  }
  event::Positions named = *positions;
  for (Position& position : named.positions) {
    if (position.symbol || !position.positionKey || !position.positionKey->instrumentId) {
      continue;
    }
    for (const Instrument& instrument : state.instruments) {
      if (instrument.id == position.positionKey->instrumentId) {
        position.symbol = instrument.symbol;
        break;
      }
    }
  }
  return named;
}

void print_event(CommandContext& context, const BrokerEvent& event) {
  const std::int64_t now = wall_ms();
  if (context.cli.json) {
    const nlohmann::json document = event_json(event, now);
    if (!document.is_null()) {
      write_json_document(document, context.out);
    }
  } else {
    for (const std::string& line : event_lines(event, now)) {
      context.out << line << '\n';
    }
  }
  context.out.flush();
}

// What the snapshot holds, as the events that would have brought it.
void print_snapshot(CommandContext& context, const BrokerState& state) {
  if (state.metrics) {
    print_event(context, event::AccountMetrics{*state.metrics, ""});
  }
  if (state.positions_received) {
    print_event(context, event::Positions{"", state.positions});
  }
  if (state.orders_received) {
    print_event(context, event::Orders{"", state.orders});
  }
  for (const auto& [symbol, quote] : state.quotes) {
    print_event(context, event::PriceUpdate{quote});
  }
}

}  // namespace

int run_tui(CommandContext& context) {
  const TradingAccount account = trading_account(context);
  tui::LiveViewSetup setup;
  setup.config = &context.config;
  setup.connection = &context.connection;
  setup.symbols = context.cli.symbols;
  setup.account_id = account.id;
  setup.live = account.live;
  ViewOrderDesk desk(context.connection.broker, context.journal, account,
                     context.config.broker.broker_type, context.cli.order.wait);
  setup.desk = &desk;
  // A copy: a connect still running when the view is left outlives the command.
  setup.connect = [config = context.config] { return connect_broker(config); };
  return tui::run_live_view(setup, context.err);
}

int run_watch(CommandContext& context) {
  BrokerConnection& connection = context.connection;
  const std::vector<std::string> symbols =
      tui::watched_symbols(connection.state, context.cli.symbols);
  // The stream runs before the subscription, as the prices come on it.
  auto follower = start_following(connection, context.output);
  if (!follower) {
    return kExitFailure;
  }
  if (!symbols.empty()) {
    if (auto subscribed = connection.broker->subscribe_quotes(symbols); !subscribed) {
      context.output.fail(fmt::format("Subscription failed: {}", subscribed.error().display()));
      return kExitFailure;
    }
  }
  print_snapshot(context, connection.state);
  using Clock = EventFollower::Clock;
  const auto end = context.cli.watch_seconds
                       ? std::optional(Clock::now() + std::chrono::milliseconds(std::llround(
                                                          *context.cli.watch_seconds * 1000)))
                       : std::nullopt;
  for (;;) {
    const auto piece_end =
        std::min(Clock::now() + kFollowPiece, end.value_or(Clock::time_point::max()));
    const auto outcome =
        follower->follow_until(piece_end, [&](const BrokerEvent& event, const BrokerState& state) {
          print_event(context, with_symbols(event, state));
          return false;
        });
    if (outcome == EventFollower::Outcome::Closed) {
      context.output.fail("The broker's event stream ended");
      return kExitFailure;
    }
    if (end && Clock::now() >= *end) {
      return kExitSuccess;
    }
  }
}

}  // namespace quorvane
