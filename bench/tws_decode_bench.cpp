// Decoding a large open-order snapshot as the TWS API reader does it: frames
// cut from the byte stream, each message decoded into its record. The bytes
// are the sandbox gateway's own open-order messages (server version 193) for
// a generated account; with --snapshot_file=PATH they are also written there,
// so that bench/ibkr/decode.js can time @stoqey/ib's decoder on the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "tws/decoder.hpp"
#include "tws/gateway_market_messages.hpp"
#include "tws/gateway_messages.hpp"
#include "tws/wire.hpp"

namespace {

constexpr int kServerVersion = 193;
constexpr int kOrders = 20000;

std::string symbol_of(int index) {
  std::string text;
  for (++index; index > 0; index = (index - 1) / 26) {
    text.insert(text.begin(), static_cast<char>('A' + (index - 1) % 26));
  }
  return text;
}

// Open orders of varied symbols, sides, types and prices, each followed by
// its status, as the gateway answers a request for all open orders.
std::string open_order_snapshot() {
  constexpr const char* kTypes[] = {"LMT", "STP", "MKT", "STP LMT"};
  std::string bytes;
  for (int i = 0; i < kOrders; ++i) {
    quorvane::sandbox::tws::GatewayOrder order;
    order.order_id = 1000 + i;
    order.account = "DU1234567";
    order.contract.con_id = 1000000 + i * 7 % kOrders;
    order.contract.symbol = symbol_of(i * 7 % kOrders);
    order.contract.exchange = i % 3 ? "SMART" : "NASDAQ";
    order.contract.trading_class = "NMS";
    order.action = i % 2 ? "SELL" : "BUY";
    order.quantity = 1 + i % 997;
    order.order_type = kTypes[i % 4];
    if (i % 4 != 2) {
      order.limit_price = 1.0 + (i % 90000) / 100.0;
    }
    order.tif = i % 5 ? "DAY" : "GTC";
    order.perm_id = 1857253401 + i;
    bytes += tws::frame(quorvane::sandbox::tws::open_order_message(kServerVersion, order));
    bytes += tws::frame(quorvane::sandbox::tws::order_status_message(order));
  }
  bytes += tws::frame(quorvane::sandbox::tws::open_order_end_message());
  return bytes;
}

const std::string& snapshot() {
  static const std::string bytes = open_order_snapshot();
  return bytes;
}

void TwsDecodeOpenOrders(benchmark::State& state) {
  const std::string& bytes = snapshot();
  constexpr std::size_t kChunk = 64 * 1024;  // the reader's read size
  for (auto _ : state) {
    tws::FrameSplitter splitter;
    std::string payload;
    long open_orders = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      splitter.append(std::string_view(bytes).substr(at, kChunk));
      while (splitter.next(payload) == tws::FrameStatus::Ready) {
        auto message = tws::decode_message(payload, kServerVersion);
        open_orders += message && std::holds_alternative<tws::OpenOrder>(*message);
      }
    }
    if (open_orders != kOrders) {
      state.SkipWithError("not every open order decoded");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["open_orders"] = kOrders;
}
BENCHMARK(TwsDecodeOpenOrders)->Unit(benchmark::kMillisecond);

constexpr int kTicks = 1000000;

// A busy ticker's stream as the gateway writes it: bid, ask and last prices
// with their sizes, and the day's volume, in turn.
const std::string& tick_stream() {
  static const std::string bytes = [] {
    std::string out;
    for (int i = 0; i < kTicks; ++i) {
      const double price = 172.0 + (i % 100) / 100.0;
      switch (i % 4) {
        case 0:
          out += tws::frame(quorvane::sandbox::tws::tick_price_message(7, 1, price, 300));
          break;
        case 1:
          out += tws::frame(quorvane::sandbox::tws::tick_price_message(7, 2, price + 0.02, 200));
          break;
        case 2:
          out += tws::frame(quorvane::sandbox::tws::tick_price_message(7, 4, price + 0.01, 100));
          break;
        default:
          out += tws::frame(quorvane::sandbox::tws::tick_size_message(7, 8, 1234567 + i));
      }
    }
    return out;
  }();
  return bytes;
}

// The reader's work per tick: cut the frame, decode it into the message it
// keeps for every frame.
void TwsDecodeTicks(benchmark::State& state) {
  const std::string& bytes = tick_stream();
  constexpr std::size_t kChunk = 64 * 1024;
  for (auto _ : state) {
    tws::FrameSplitter splitter;
    std::string_view payload;
    tws::IncomingMessage message = tws::UnhandledMessage{};
    long ticks = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      splitter.append(std::string_view(bytes).substr(at, kChunk));
      while (splitter.next(payload) == tws::FrameStatus::Ready) {
        ticks += tws::decode_message(payload, kServerVersion, message).has_value();
      }
    }
    if (ticks != kTicks) {
      state.SkipWithError("not every tick decoded");
      return;
    }
    benchmark::DoNotOptimize(message);
  }
  state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(TwsDecodeTicks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kFlag = "--snapshot_file=";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).substr(0, kFlag.size()) == kFlag) {
      std::ofstream(argv[i] + kFlag.size(), std::ios::binary) << snapshot();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
