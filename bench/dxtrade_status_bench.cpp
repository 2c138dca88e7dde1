// Wall time and peak resident memory of `quorvane-cli status` against the
// sandbox's DXtrade platform with the real protocol waits, beside the floor
// those waits impose: 3 s after ACCOUNTS plus 2 s after the account switch.
// Runs itself inside a private Secret Service session.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "child_process.hpp"
#include "sandbox_process.hpp"

namespace {

using namespace std::chrono_literals;
using quorvane::testing::ChildProcess;

constexpr double kFloorMs = 5000.0;

void wait_for_keyring() {
  // The keyring daemon may claim its bus name a moment after the session starts.
  static_cast<void>(std::system(
      "for _ in $(seq 1 200); do dbus-send --session --print-reply "
      "--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
      "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break; "
      "sleep 0.01; done"));
}

void DxTradeStatusRealDelays(benchmark::State& state) {
  quorvane::testing::TempDir folder;
  quorvane::testing::Sandbox sandbox(folder.path(), quorvane::testing::default_scenario());
  const auto config = folder.path() / "config.toml";
  // The first run moves the credentials into the keyring, as a user's would.
  std::ofstream(config) << "[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"" << sandbox.url()
                        << "\"\nusername = \"demo\"\npassword = \"demo\"\n\n[account]\n"
                           "id = \"DXP-1001\"\n";
  long peak_rss_kb = 0;
  double total_ms = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    ChildProcess cli({QUORVANE_CLI_PATH, "--config", config.string(), "status"},
                     {{"QUORVANE_DXTRADE_DELAY_SCALE", std::nullopt}}, folder.path() / "out",
                     folder.path() / "err");
    const auto status = cli.wait_for(60s);
    const double elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (status != 0) {
      state.SkipWithError(
          ("quorvane-cli status failed: " + quorvane::testing::read_file(folder.path() / "err"))
              .c_str());
      return;
    }
    state.SetIterationTime(elapsed_ms / 1000.0);
    total_ms += elapsed_ms;
    peak_rss_kb = std::max(peak_rss_kb, cli.peak_rss_kb());
  }
  const double mean_ms = total_ms / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = kFloorMs;
  state.counters["over_floor_ms"] = mean_ms - kFloorMs;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb) / 1024.0;
}
BENCHMARK(DxTradeStatusRealDelays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QUORVANE_PRIVATE_BUS") == nullptr) {
    std::vector<char*> args = {const_cast<char*>(QUORVANE_SECRET_SERVICE_SCRIPT)};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    return 127;
  }
  wait_for_keyring();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
