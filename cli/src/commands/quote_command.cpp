#include "commands/quote_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>

#include "commands/follow_start.hpp"
#include "main/exit_status.hpp"
#include "output/record_json_output.hpp"
#include "output/text_columns.hpp"
#include "terminal/progress_line.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

constexpr int kDefaultPriceDecimals = 2;
constexpr int kMostPriceDecimals = 10;

// The instrument's own price precision when the platform has told it (the
// subscription pushes the instrument too), else cents.
int price_decimals(const BrokerState& state, const std::string& symbol) {
  const auto known =
      std::find_if(state.instruments.begin(), state.instruments.end(),
                   [&](const Instrument& instrument) { return instrument.symbol == symbol; });
  if (known == state.instruments.end() || !known->precision) {
    return kDefaultPriceDecimals;
  }
  // Keeps the digit count within 0 to 10 whatever the platform sent: -1 becomes 0 and 12 becomes
  // 10.
  return std::clamp(*known->precision, 0, kMostPriceDecimals);
}

// Bid, ask and last can be absent independently, so a row may mix figures with "unknown".
std::string price_text(const std::optional<double>& price, int decimals) {
  return price ? fixed(price, decimals) : "unknown";
}

// Null when the state has no quote for the symbol. Otherwise the pointer leads into state.quotes,
// so use it before that entry can be changed or removed.
const Quote* quote_of(const BrokerState& state, const std::string& symbol) {
  const auto found = state.quotes.find(symbol);
  return found == state.quotes.end() ? nullptr : &found->second;
}

bool has_price(const Quote* quote) {
  return quote != nullptr && (quote->bid || quote->ask || quote->last);
}

bool has_all_prices(const Quote* quote) {
  return quote != nullptr && quote->bid && quote->ask && quote->last;
}

// How long a follow runs before the command asks the broker whether a
// waiting symbol failed, which a stream that ended does not announce.
constexpr std::chrono::milliseconds kFailureCheck{100};
// Once every symbol has a price: how long the rest of a first burst (bid,
// ask and last come as separate ticks) may take to arrive. Not scaled.
constexpr std::chrono::milliseconds kRestOfFirstTicks{200};
// Then the sizes, volume and times of the same burst: taken while they keep
// coming less than a gap apart, for a bounded time on a busy stream. Not
// scaled.
constexpr std::chrono::milliseconds kSameBurstGap{1};
constexpr std::chrono::milliseconds kSameBurstMost{20};

// Why the broker has no prices for the symbol, as the user reads it.
std::optional<std::string> failure_text(const Broker& broker, const std::string& symbol) {
  if (auto failure = broker.quote_failure(symbol)) {
    return fmt::format("no market data for {}: {}", terminal_text(symbol), terminal_text(*failure));
  }
  return std::nullopt;
}

void print_quotes(const std::vector<std::string>& symbols, const BrokerConnection& connection,
                  std::chrono::milliseconds window, std::ostream& out) {
  const BrokerState& state = connection.state;
  std::size_t width = 0;
  for (const std::string& symbol : symbols) {
    width = std::max(width, char_count(terminal_text(symbol)));
  }
  std::string text;
  for (const std::string& symbol : symbols) {
    text += align_left(terminal_text(symbol), width) + "  ";
    const Quote* quote = quote_of(state, symbol);
    if (!has_price(quote)) {
      const auto failure = failure_text(*connection.broker, symbol);
      text += failure ? *failure + "\n" : fmt::format("no quote within {}\n", seconds_text(window));
      continue;
    }
    const int decimals = price_decimals(state, symbol);
    text += fmt::format("bid {}  ask {}  last {}{}\n", price_text(quote->bid, decimals),
                        price_text(quote->ask, decimals), price_text(quote->last, decimals),
                        quote->delayed.value_or(false) ? "  (delayed)" : "");
  }
  out << text;
}

void write_quotes_json(const std::vector<std::string>& symbols, const BrokerConnection& connection,
                       std::chrono::milliseconds window, CommandContext& context) {
  nlohmann::json quotes = nlohmann::json::array();
  for (const std::string& symbol : symbols) {
    const Quote* quote = quote_of(connection.state, symbol);
    if (has_price(quote)) {
      quotes.push_back(nlohmann::json(*quote));
      continue;
    }
    quotes.push_back(nlohmann::json(nullptr));
    const auto failure = failure_text(*connection.broker, symbol);
    context.err << (failure ? *failure + "\n"
                            : fmt::format("{}  no quote within {}\n", terminal_text(symbol),
                                          seconds_text(window)));
  }
  context.output.write_document(quotes);
}

}  // namespace

int run_quote(CommandContext& context) {
  BrokerConnection& connection = context.connection;
  const auto waits = command_waits_or_report(context.output);
  if (!waits) {
    return kExitFailure;
  }
  // The stream runs before the subscription: a broker that streams prices
  // on it hands them over from the first.
  auto follower = start_following(connection, context.output);
  if (!follower) {
    return kExitFailure;
  }
  const std::vector<std::string>& symbols = context.cli.symbols;
  if (auto subscribed = connection.broker->subscribe_quotes(symbols); !subscribed) {
    context.output.fail(fmt::format("Subscription failed: {}", subscribed.error().display()));
    return kExitFailure;
  }
  // A quote counts once the broker pushed a price after the subscription;
  // one that the connect snapshot already held is shown only when no
  // fresher one comes in time.
  std::set<std::string> waiting(symbols.begin(), symbols.end());
  const auto settle_failed = [&] {
    std::erase_if(waiting, [&](const std::string& symbol) {
      return connection.broker->quote_failure(symbol).has_value();
    });
  };
  {
    const ProgressLine progress("Waiting for quotes");
    const auto deadline = EventFollower::Clock::now() + waits->quote_window;
    const auto follow = [&](EventFollower::Clock::time_point until, const auto& done) {
      auto outcome = EventFollower::Outcome::TimedOut;
      while (!done() && outcome != EventFollower::Outcome::Closed &&
             EventFollower::Clock::now() < until) {
        outcome = follower->follow_until(
            std::min(until, EventFollower::Clock::now() + kFailureCheck),
            [&](const BrokerEvent& event, const BrokerState& state) {
              if (const auto* update = std::get_if<event::PriceUpdate>(&event)) {
                if (has_price(quote_of(state, update->quote.symbol))) {
                  waiting.erase(update->quote.symbol);
                }
              }
              settle_failed();
              return done();
            });
        settle_failed();
      }
    };
    follow(deadline, [&] { return waiting.empty(); });
    follow(std::min(deadline, EventFollower::Clock::now() + kRestOfFirstTicks), [&] {
      return std::all_of(symbols.begin(), symbols.end(), [&](const std::string& symbol) {
        return has_all_prices(quote_of(connection.state, symbol)) ||
               !has_price(quote_of(connection.state, symbol));
      });
    });
    const auto burst_end = std::min(deadline, EventFollower::Clock::now() + kSameBurstMost);
    for (bool more = true; more && EventFollower::Clock::now() < burst_end;) {
      more = false;
      follower->follow_until(std::min(burst_end, EventFollower::Clock::now() + kSameBurstGap),
                             [&](const BrokerEvent&, const BrokerState&) {
                               more = true;
                               return false;
                             });
    }
  }

  if (context.cli.json) {
    write_quotes_json(symbols, connection, waits->quote_window, context);
  } else {
    print_quotes(symbols, connection, waits->quote_window, context.out);
  }
  const bool all_quoted = std::all_of(symbols.begin(), symbols.end(), [&](const std::string& s) {
    return has_price(quote_of(connection.state, s));
  });
  // Ends the price streams at the broker before the connection goes.
  connection.broker->disconnect();
  return all_quoted ? kExitSuccess : kExitFailure;
}

}  // namespace quorvane
