// The live view's own work under a flood of quotes: 10,000 PriceUpdate
// events a second spread over 500 watched symbols, each applied to the state
// and noted in the view model as the view's loop does, and the whole screen
// (120x40) laid out every 100 ms, as refresh_ms 100 allows. Quotes coalesce
// per symbol: the state and the model keep the latest of each.
// - TuiQuoteFloodSecond: one second of that flood per iteration; its CPU
//   time per second is the share of a core (core_percent).
// - TuiQuoteFloodMemory: 10 million events; the resident set after the
//   first million and after all of them.
// Not covered: reading the events off the push connection, and the
// terminal's drawing of the laid-out screen (curses sends only what
// changed, at most once per refresh).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "state/broker_state.hpp"
#include "view/screen_layout.hpp"
#include "view/view_model.hpp"

namespace {

using namespace quorvane;

constexpr int kSymbols = 500;
constexpr int kEventsPerSecond = 10000;
constexpr int kLayoutsPerSecond = 10;  // refresh_ms 100
constexpr tui::ScreenSize kScreen{40, 120};

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  long long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

struct Flood {
  BrokerState state;
  tui::ViewModel model;
  std::vector<event::PriceUpdate> updates;  // one per symbol, prices moved as they are sent
  std::int64_t now_ms = 1'767'312'000'000;
  std::uint64_t sent = 0;

  Flood() {
    model.broker = "dxtrade";
    model.account_id = "DXP-1001";
    model.live = false;
    model.connected = true;
    for (int i = 0; i < kSymbols; ++i) {
      Quote quote;
      quote.symbol = fmt::format("SYM{:03}", i);
      quote.bid = 100.0 + i;
      quote.ask = 100.02 + i;
      quote.last = 100.01 + i;
      quote.bid_size = 300;
      quote.ask_size = 200;
      quote.time = now_ms;
      model.watch_list.push_back(quote.symbol);
      updates.push_back(event::PriceUpdate{std::move(quote)});
    }
    model.pane = tui::first_pane(state);
  }

  // One event as the view's loop applies it: to the state, then the model's
  // copy with the time it was seen.
  void apply_next() {
    // A stride coprime with 500 visits every symbol, in no simple order.
    event::PriceUpdate& update = updates[(sent * 7919) % kSymbols];
    const double step = (sent % 2 == 0) ? 0.01 : -0.01;
    *update.quote.bid += step;
    *update.quote.ask += step;
    update.quote.time = now_ms;
    ++sent;
    const std::string symbol = update.quote.symbol;
    apply_event(state, BrokerEvent(update));
    model.quotes[symbol] = tui::SeenQuote{state.quotes[symbol], now_ms};
  }

  // One second of the flood with its layouts; the last screen's first row.
  void second() {
    for (int layout = 0; layout < kLayoutsPerSecond; ++layout) {
      for (int i = 0; i < kEventsPerSecond / kLayoutsPerSecond; ++i) {
        apply_next();
      }
      now_ms += 1000 / kLayoutsPerSecond;
      const tui::Screen screen = tui::lay_out(state, model, kScreen, now_ms);
      benchmark::DoNotOptimize(screen.row_text(0).data());
    }
  }
};

void TuiQuoteFloodSecond(benchmark::State& bench) {
  Flood flood;
  flood.second();  // every symbol quoted once
  for (auto _ : bench) {
    flood.second();
  }
  // Seconds of CPU per simulated second, as a percentage.
  bench.counters["core_percent"] = benchmark::Counter(
      0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bench.counters["symbols_quoted"] = static_cast<double>(flood.state.quotes.size());
}
BENCHMARK(TuiQuoteFloodSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void TuiQuoteFloodMemory(benchmark::State& bench) {
  constexpr int kSeconds = 1000;  // 10 million events
  for (auto _ : bench) {
    Flood flood;
    for (int second = 0; second < kSeconds / 10; ++second) {
      flood.second();
    }
    bench.counters["rss_MB_after_1M"] = resident_mb();
    for (int second = kSeconds / 10; second < kSeconds; ++second) {
      flood.second();
    }
    bench.counters["rss_MB_after_10M"] = resident_mb();
    bench.counters["events"] = static_cast<double>(flood.sent);
  }
}
BENCHMARK(TuiQuoteFloodMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
