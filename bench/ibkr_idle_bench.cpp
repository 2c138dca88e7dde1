// CPU used by the Interactive Brokers event threads while nothing arrives: a
// connection to the sandbox gateway (a separate process) with the production
// timing and its event stream started idles for the benchmark's argument in
// seconds. The process's CPU time over that wall time is the figure; the main
// thread only sleeps meanwhile. The gateway sends no P&L updates, so the only
// traffic is what the connector asks for itself (the position poll).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "broker/broker_connection.hpp"
#include "config/config.hpp"
#include "ibkr/ibkr_broker.hpp"
#include "sandbox_process.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::microseconds process_cpu() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
  const auto micros = usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  return std::chrono::seconds(seconds) + std::chrono::microseconds(micros);
}

void IbkrEventThreadsIdle(benchmark::State& state) {
  const nlohmann::json tws = {{"accounts", {"DU1234567"}},
                             {"pnl", nlohmann::json::array()},
                             {"account_summary", nlohmann::json::array()},
                             {"ledger", nlohmann::json::array()}};
  const auto sandbox = quorvane::testing::SandboxProcess::start({{"tws", tws}});
  if (!sandbox) {
    state.SkipWithError("quorvane-sandbox did not start");
    return;
  }
  quorvane::Config config;
  config.broker.broker_type = quorvane::BrokerType::Ibkr;
  config.broker.gateway_address = fmt::format("127.0.0.1:{}", sandbox->tws_port());
  auto connection = quorvane::ibkr::connect(config, quorvane::ibkr::IbkrSettings{});
  if (!connection) {
    state.SkipWithError(connection.error().display().c_str());
    return;
  }
  auto stream = connection->start_event_stream();
  if (!stream) {
    state.SkipWithError(stream.error().display().c_str());
    return;
  }
  const std::chrono::seconds idle(state.range(0));
  double cpu_percent = 0;
  for (auto _ : state) {
    const auto cpu_before = process_cpu();
    const auto wall_before = Clock::now();
    std::this_thread::sleep_for(idle);
    const auto cpu = process_cpu() - cpu_before;
    const auto wall =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - wall_before);
    cpu_percent = 100.0 * static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
    state.counters["idle_cpu_ms"] = static_cast<double>(cpu.count()) / 1000.0;
  }
  state.counters["idle_cpu_percent"] = cpu_percent;
  connection->broker->disconnect();
}
BENCHMARK(IbkrEventThreadsIdle)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
