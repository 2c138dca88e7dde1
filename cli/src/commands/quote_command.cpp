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
  return std::clamp(*known->precision, 0, kMostPriceDecimals);
}

std::string price_text(const std::optional<double>& price, int decimals) {
  return price ? fixed(price, decimals) : "unknown";
}

const Quote* quote_of(const BrokerState& state, const std::string& symbol) {
  const auto found = state.quotes.find(symbol);
  return found == state.quotes.end() ? nullptr : &found->second;
}

void print_quotes(const std::vector<std::string>& symbols, const BrokerState& state,
                  std::chrono::milliseconds window, std::ostream& out) {
  std::size_t width = 0;
  for (const std::string& symbol : symbols) {
    width = std::max(width, char_count(terminal_text(symbol)));
  }
  std::string text;
  for (const std::string& symbol : symbols) {
    text += align_left(terminal_text(symbol), width) + "  ";
    const Quote* quote = quote_of(state, symbol);
    if (quote == nullptr) {
      text += fmt::format("no quote within {}\n", seconds_text(window));
      continue;
    }
    const int decimals = price_decimals(state, symbol);
    text += fmt::format("bid {}  ask {}  last {}\n", price_text(quote->bid, decimals),
                        price_text(quote->ask, decimals), price_text(quote->last, decimals));
  }
  out << text;
}

void write_quotes_json(const std::vector<std::string>& symbols, const BrokerState& state,
                       std::chrono::milliseconds window, CommandContext& context) {
  nlohmann::json quotes = nlohmann::json::array();
  for (const std::string& symbol : symbols) {
    const Quote* quote = quote_of(state, symbol);
    quotes.push_back(quote ? nlohmann::json(*quote) : nlohmann::json(nullptr));
    if (quote == nullptr) {
      context.err << fmt::format("{}  no quote within {}\n", terminal_text(symbol),
                                 seconds_text(window));
    }
  }
  context.output.write_document(quotes);
}

}  // namespace

int run_quote(CommandContext& context) {
  BrokerConnection& connection = context.connection;
  if (connection.broker->broker_name() == "ibkr") {
    context.output.fail("Quotes are not offered for Interactive Brokers yet.");
    return kExitFailure;
  }
  const auto waits = command_waits_or_report(context.output);
  if (!waits) {
    return kExitFailure;
  }
  const std::vector<std::string>& symbols = context.cli.symbols;
  if (auto subscribed = connection.broker->subscribe_instruments(symbols); !subscribed) {
    context.output.fail(fmt::format("Subscription failed: {}", subscribed.error().display()));
    return kExitFailure;
  }
  auto follower = start_following(connection, context.output);
  if (!follower) {
    return kExitFailure;
  }
  // A quote counts once the platform pushed it after the subscription; one
  // that the connect snapshot already held is shown only when no fresher one
  // comes in time.
  std::set<std::string> waiting(symbols.begin(), symbols.end());
  {
    const ProgressLine progress("Waiting for quotes");
    follower->follow_until(EventFollower::Clock::now() + waits->quote_window,
                           [&](const BrokerEvent& event, const BrokerState&) {
                             if (const auto* update = std::get_if<event::PriceUpdate>(&event)) {
                               waiting.erase(update->quote.symbol);
                             }
                             return waiting.empty();
                           });
  }

  const BrokerState& state = connection.state;
  if (context.cli.json) {
    write_quotes_json(symbols, state, waits->quote_window, context);
  } else {
    print_quotes(symbols, state, waits->quote_window, context.out);
  }
  const bool all_quoted =
      std::all_of(symbols.begin(), symbols.end(),
                  [&](const std::string& symbol) { return quote_of(state, symbol) != nullptr; });
  return all_quoted ? kExitSuccess : kExitFailure;
}

}  // namespace quorvane
