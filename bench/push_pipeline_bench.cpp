// The push snapshot pipeline (frame cutting, envelope and body decoding,
// applying to a state) against a plain nlohmann::json::parse of the same
// message texts. Target: the pipeline costs at most twice the plain parse.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "dxtrade/push/listing_messages.hpp"
#include "dxtrade/push/push_dispatch.hpp"
#include "dxtrade/push/push_frame.hpp"
#include "dxtrade/push/ws_envelope.hpp"
#include "push_snapshot.hpp"
#include "state/broker_state.hpp"

namespace quorvane::bench {
namespace {

const PushSnapshot& snapshot() {
  static const PushSnapshot made = make_push_snapshot(SnapshotSize{});
  return made;
}

std::int64_t snapshot_bytes() {
  std::int64_t bytes = 0;
  for (const std::string& frame : snapshot().frames) {
    bytes += static_cast<std::int64_t>(frame.size());
  }
  return bytes;
}

void PushPipeline(benchmark::State& run) {
  const PushSnapshot& data = snapshot();
  for (auto _ : run) {
    BrokerState state = new_state();
    for (const std::string& frame : data.frames) {
      PushFrame parsed = parse_push_frame(frame);
      for (PushMessage& message : parsed.messages) {
        apply_push_message(state, std::move(message));
      }
    }
    benchmark::DoNotOptimize(state);
    // What the state holds shows that every message was decoded and applied.
    run.counters["orders"] = static_cast<double>(state.orders.size());
    run.counters["positions"] = static_cast<double>(state.positions.size());
    run.counters["instruments"] = static_cast<double>(state.instruments.size());
    run.counters["quotes"] = static_cast<double>(state.quotes.size());
  }
  run.SetBytesProcessed(run.iterations() * snapshot_bytes());
}

void PlainJsonParse(benchmark::State& run) {
  const PushSnapshot& data = snapshot();
  for (auto _ : run) {
    for (const std::string& message : data.messages) {
      nlohmann::json value = nlohmann::json::parse(message);
      benchmark::DoNotOptimize(value);
    }
  }
  run.SetBytesProcessed(run.iterations() * snapshot_bytes());
}

BENCHMARK(PushPipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainJsonParse)->Unit(benchmark::kMillisecond);

// The POSITIONS and ORDERS messages of an account with 20,000 of each, read
// record by record from the text (as the pipeline does) and through a JSON
// document of each whole message (the general path).
const std::vector<std::string>& large_listings() {
  static const std::vector<std::string> listings = [] {
    std::vector<std::string> texts;
    for (std::string& message : make_push_snapshot(SnapshotSize{20000, 20000, 1, 1}).messages) {
      if (read_listing_message(message)) {
        texts.push_back(std::move(message));
      }
    }
    return texts;
  }();
  return listings;
}

void LargeListingRecordByRecord(benchmark::State& run) {
  const std::vector<std::string>& listings = large_listings();  // made before the clock runs
  for (auto _ : run) {
    for (const std::string& text : listings) {
      auto message = read_listing_message(text);
      benchmark::DoNotOptimize(message);
    }
  }
  run.counters["messages"] = static_cast<double>(large_listings().size());
}

void LargeListingDocument(benchmark::State& run) {
  const std::vector<std::string>& listings = large_listings();
  for (auto _ : run) {
    for (const std::string& text : listings) {
      auto message = decode_push_message(*parse_ws_envelope(text));
      benchmark::DoNotOptimize(message);
    }
  }
  run.counters["messages"] = static_cast<double>(large_listings().size());
}

BENCHMARK(LargeListingRecordByRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeListingDocument)->Unit(benchmark::kMillisecond);

// Prints the console report and remembers each benchmark's CPU time per
// iteration, which a busy machine disturbs less than the wall-clock time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the mean, reported after the single runs, wins.
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean") {
        seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }

  void print_ratio() const {
    const auto pipeline = seconds_.find("PushPipeline");
    const auto plain = seconds_.find("PlainJsonParse");
    if (pipeline == seconds_.end() || plain == seconds_.end() || plain->second <= 0) {
      return;
    }
    fmt::print("pipeline / plain parse: {:.2f}x (target: at most 2x)\n",
               pipeline->second / plain->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace quorvane::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  quorvane::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio();
  benchmark::Shutdown();
  return 0;
}
