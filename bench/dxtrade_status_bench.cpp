// Wall time and peak resident memory of `quorvane-cli status` against the
// sandbox's DXtrade platform with the real protocol waits, beside the floor
// those waits impose: 3 s after ACCOUNTS plus 2 s after the account switch.
// Runs itself inside a private Secret Service session.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_run.hpp"
#include "private_bus.hpp"
#include "sandbox_process.hpp"

namespace {

using namespace std::chrono_literals;

constexpr double kFloorMs = 5000.0;

void DxTradeStatusRealDelays(benchmark::State& state) {
  const auto sandbox = quorvane::testing::SandboxProcess::start(nlohmann::json::object());
  if (!sandbox) {
    state.SkipWithError("quorvane-sandbox did not start");
    return;
  }
  const auto config = sandbox->folder() / "config.toml";
  // The first run moves the credentials into the keyring, as a user's would.
  std::ofstream(config) << quorvane::testing::dxtrade_config(sandbox->base_url(),
                                                             "id = \"DXP-1001\"");
  long peak_rss_kb = 0;
  std::vector<double> over_floor_ms;
  for (auto _ : state) {
    const auto run =
        quorvane::testing::run_process(QUORVANE_CLI_PATH, {"--config", config.string(), "status"},
                                       {{"QUORVANE_DXTRADE_DELAY_SCALE", std::nullopt}}, 60s);
    if (run.exit_status != 0) {
      state.SkipWithError(("quorvane-cli status failed: " + run.err).c_str());
      return;
    }
    const double elapsed_ms = static_cast<double>(run.elapsed.count());
    state.SetIterationTime(elapsed_ms / 1000.0);
    over_floor_ms.push_back(elapsed_ms - kFloorMs);
    peak_rss_kb = std::max(peak_rss_kb, run.peak_rss_kb);
  }
  // The median: now and then the keyring daemon stalls one run by tens of
  // milliseconds, which would move a mean of a few runs.
  const auto middle = over_floor_ms.begin() + static_cast<std::ptrdiff_t>(over_floor_ms.size() / 2);
  std::nth_element(over_floor_ms.begin(), middle, over_floor_ms.end());
  state.counters["floor_ms"] = kFloorMs;
  state.counters["over_floor_ms"] = *middle;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb) / 1024.0;
}
BENCHMARK(DxTradeStatusRealDelays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
  run_on_private_bus(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
