// quorvane-sandbox: a local broker platform for the demo and the tests.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "dxtrade/scenario.hpp"
#include "dxtrade/server.hpp"
#include "request_log.hpp"
#include "scenario_file.hpp"
#include "tls/test_ca.hpp"
#include "tws/gateway.hpp"

namespace {

using namespace quorvane;
using namespace quorvane::sandbox;

struct Options {
  std::string scenario_path;
  std::string address = "127.0.0.1";
  unsigned short port = 0;
  bool tls = false;
  std::string write_ca;
  std::string request_log;
  std::string ready_file;
  unsigned short tws_port = tws::kDefaultGatewayPort;
  // Tells a port the user asked for from the default, since both can hold the same number. It
  // decides whether a gateway that cannot start is fatal.
  bool tws_port_given = false;
  bool print_default_scenario = false;
};

// Returns the exit status, so callers can report an error and leave in one statement.
int fail(const BrokerError& error) {
  std::fprintf(stderr, "quorvane-sandbox: %s\n", error.message().c_str());
  return 1;
}

// Checks everything that can fail without a socket first: scenarios, request log and certificates.
// Only then do the two sides start listening, and the ready file is written last.
int run(const Options& options) {
  // Starts as an empty object, not null, because value() below throws on anything that is not an
  // object.
  nlohmann::json document = nlohmann::json::object();
  if (!options.scenario_path.empty()) {
    auto loaded = load_scenario_file(options.scenario_path);
    if (!loaded) {
      return fail(loaded.error());
    }
    document = std::move(*loaded);
  }
  // Each side falls back by itself: a scenario file with only a "tws" member still gets the
  // built-in DXtrade scenario, and the other way round.
  auto dxtrade_scenario =
      dxtrade::parse_scenario(document.value("dxtrade", dxtrade::default_scenario()));
  if (!dxtrade_scenario) {
    return fail(dxtrade_scenario.error());
  }

  auto tws_scenario = tws::parse_scenario(document.value("tws", tws::default_scenario()));
  if (!tws_scenario) {
    return fail(tws_scenario.error());
  }

  dxtrade::ServerOptions dxtrade_options;
  dxtrade_options.address = options.address;
  dxtrade_options.port = options.port;
  if (!options.request_log.empty()) {
    auto log = RequestLog::open(options.request_log);
    if (!log) {
      return fail(log.error());
    }
    dxtrade_options.request_log = *log;
  }
  if (options.tls) {
    auto certificates = tls::make_test_certificates();
    if (!certificates) {
      return fail(certificates.error());
    }
    auto context = tls::server_context(*certificates);
    if (!context) {
      return fail(context.error());
    }
    dxtrade_options.tls = *context;
    // The CA file is written before any socket listens, so a client that waits for the ready file
    // will find it in place.
    if (!options.write_ca.empty()) {
      if (auto written = write_file_atomically(options.write_ca, certificates->ca_pem); !written) {
        return fail(written.error());
      }
    }
  }

  // Declared before the servers and the signal set, so it is destroyed after them; they all hold
  // I/O objects that belong to it.
  boost::asio::io_context io;
  // What the ready file reports: one member per listening side.
  nlohmann::json ready = nlohmann::json::object();

  // The options are copied, not moved, because the gateway below takes the same request log from
  // them.
  auto dxtrade_server = dxtrade::Server::start(io, std::move(*dxtrade_scenario), dxtrade_options);
  if (!dxtrade_server) {
    return fail(dxtrade_server.error());
  }
  ready["dxtrade_port"] = (*dxtrade_server)->port();
  ready["dxtrade_url"] = (*dxtrade_server)->base_url();
  std::fprintf(stderr, "quorvane-sandbox: DXtrade platform at %s\n",
               (*dxtrade_server)->base_url().c_str());

  tws::GatewayOptions tws_options{options.address, options.tws_port, dxtrade_options.request_log};
  auto tws_gateway = tws::Gateway::start(io, std::move(*tws_scenario), tws_options);
  if (tws_gateway) {
    ready["tws_port"] = (*tws_gateway)->port();
    std::fprintf(stderr, "quorvane-sandbox: TWS API gateway at %s:%u\n", options.address.c_str(),
                 static_cast<unsigned>((*tws_gateway)->port()));
  } else if (options.tws_port_given) {
    return fail(tws_gateway.error());
  } else {
    // The default port may be taken by a real gateway; the DXtrade side still runs.
    std::fprintf(stderr, "quorvane-sandbox: no TWS API gateway: %s\n",
                 tws_gateway.error().message().c_str());
  }

  // Caught from here on: whoever reads the ready file may stop us at once.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  // Stopping the context makes run() return, so the servers are destroyed by the normal return
  // path and not from within a handler.
  signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });

  // Written before io.run(), yet a reader may connect straight away: the sockets are already
  // listening, and connections wait in the system's queue until the loop starts.
  if (!options.ready_file.empty()) {
    if (auto written = write_file_atomically(options.ready_file, ready.dump() + "\n"); !written) {
      return fail(written.error());
    }
  }

  io.run();
  std::fprintf(stderr, "quorvane-sandbox: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"quorvane-sandbox: a local broker platform for the Quorvane CLI demo and tests"};
  Options options;
  app.add_option("--scenario", options.scenario_path, "Scenario file (JSON)")
      ->check(CLI::ExistingFile);
  app.add_option("--address", options.address, "Listen address (loopback by default)");
  app.add_option("--port", options.port, "DXtrade port; 0 picks a free port");
  auto* tls = app.add_flag("--tls", options.tls, "Serve HTTPS and WSS with a fresh test CA");
  // needs makes the parser reject this option without --tls, as no CA would exist to write.
  app.add_option("--write-ca", options.write_ca, "Write the test CA certificate (PEM) here")
      ->needs(tls);
  app.add_option("--request-log", options.request_log, "Log every request here (JSON lines)");
  app.add_option("--ready-file", options.ready_file,
                 "Write the listening ports here (JSON) once listening");
  auto* tws_port = app.add_option("--tws-port", options.tws_port,
                                  "TWS API gateway port (4002 by default); 0 picks a free port");
  app.add_flag("--print-default-scenario", options.print_default_scenario,
               "Print the built-in scenario and exit");
  // Returns from main by itself for --help and for invalid arguments, so the code below sees only
  // a valid command line.
  CLI11_PARSE(app, argc, argv);
  // Can only be read after parsing, since count() is zero until then.
  options.tws_port_given = tws_port->count() > 0;
  if (options.print_default_scenario) {
    // Uses the same two top-level keys that run looks up, so the printed document has the shape of
    // a scenario file. Nothing is opened or started in this mode, whatever other options are
    // given.
    nlohmann::json document = {{"dxtrade", quorvane::sandbox::dxtrade::default_scenario()},
                               {"tws", quorvane::sandbox::tws::default_scenario()}};
    std::printf("%s\n", document.dump(2).c_str());
    return 0;
  }
  return run(options);
}
