// Which account and client id a run uses, as the real quorvane-cli against
// the sandbox's TWS API gateway: a configured account the gateway does not
// manage is refused, every output names the account the order goes to, and
// a client id another connection holds is answered with the next one.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "journal_file.hpp"
#include "process_runner.hpp"
#include "sandbox_process.hpp"
#include "tws/client.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

json gateway() {
  return json::parse(R"json({
    "next_valid_id": 100,
    "accounts": ["DU111", "U222"],
    "contracts": [{"con_id": 265598, "symbol": "AAPL", "last_price": 190.0}]
  })json");
}

struct CliRun {
  ProcessResult cli;
  std::vector<json> journal;
};

// The account lines and the client id line (none: no client_id) of the
// configuration, and the command.
CliRun run_cli(const SandboxProcess& sandbox, const std::string& account_lines,
               const std::optional<int>& client_id, const std::vector<std::string>& command) {
  const auto config = sandbox.folder() / "config.toml";
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\ngateway_address = \"127.0.0.1:{}\"\n{}\n[account]\n{}",
      sandbox.tws_port(), client_id ? fmt::format("client_id = {}\n", *client_id) : "",
      account_lines);
  const auto state_home = sandbox.folder() / "state";
  std::vector<std::string> arguments = {"--config", config.string()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  CliRun run;
  run.cli = run_process(QUORVANE_CLI_PATH, arguments, {{"XDG_STATE_HOME", state_home.string()}},
                        std::chrono::seconds(60));
  run.journal = journal_lines(state_home);
  return run;
}

std::vector<json> requests(const SandboxProcess& sandbox, const std::string& name) {
  std::vector<json> found;
  for (const json& request : sandbox.request_log()) {
    if (request.value("request", "") == name) {
      found.push_back(request);
    }
  }
  return found;
}

bool has_field(const json& request, const std::string& value) {
  const auto& fields = request.at("fields");
  return std::find(fields.begin(), fields.end(), value) != fields.end();
}

// The client ids the gateway was asked to start sessions for, in order.
std::vector<std::string> started_client_ids(const SandboxProcess& sandbox) {
  std::vector<std::string> ids;
  for (const json& request : requests(sandbox, "start_api")) {
    ids.push_back(request.at("fields").at(2).get<std::string>());
  }
  return ids;
}

TEST(IbkrAccountChoiceCli, AnUnmanagedAccountIsRefusedNamingTheManagedOnes) {
  auto sandbox = SandboxProcess::start({json{{"tws", gateway()}}});
  ASSERT_TRUE(sandbox);
  const CliRun run =
      run_cli(*sandbox, "id = \"NOPE-1\"\nallow_live = true\n", 7, {"buy", "AAPL", "1", "--yes"});
  EXPECT_EQ(run.cli.exit_status, 1) << run.cli.err;
  EXPECT_NE(run.cli.err.find("Connection failed: config error: account NOPE-1 is not among the "
                             "accounts the broker lists: DU111, U222\n"),
            std::string::npos)
      << run.cli.err;
  EXPECT_EQ(run.cli.out, "");
  EXPECT_TRUE(requests(*sandbox, "place_order").empty());
  EXPECT_TRUE(requests(*sandbox, "positions").empty());
  EXPECT_TRUE(run.journal.empty());
}

// The configured account is the second one the gateway lists: the summary,
// the JSON result, the journal and the order itself all carry it.
TEST(IbkrAccountChoiceCli, EveryOutputNamesTheAccountTheOrderIsSentFor) {
  auto sandbox = SandboxProcess::start({json{{"tws", gateway()}}});
  ASSERT_TRUE(sandbox);
  const CliRun run = run_cli(*sandbox, "id = \"U222\"\nallow_live = true\n", 7,
                             {"--json", "buy", "AAPL", "1", "--yes"});
  ASSERT_EQ(run.cli.exit_status, 0) << run.cli.err;
  EXPECT_NE(run.cli.err.find("Buy 1 AAPL at market, DAY, account U222 (Live)\n"), std::string::npos)
      << run.cli.err;
  const json document = json::parse(run.cli.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << run.cli.out;
  EXPECT_EQ(document.at("account"), "U222");
  ASSERT_EQ(run.journal.size(), 2u);
  for (const json& line : run.journal) {
    EXPECT_EQ(line.at("account"), "U222") << line.dump();
  }
  const auto placed = requests(*sandbox, "place_order");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_TRUE(has_field(placed[0], "U222")) << placed[0].dump();
  EXPECT_FALSE(has_field(placed[0], "DU111")) << placed[0].dump();
}

// Another program holds client id 2001: a run without a configured id takes
// 2002; a configured id that is taken is named.
TEST(IbkrAccountChoiceCli, AClientIdInUseIsAnsweredWithTheNextOne) {
  auto sandbox = SandboxProcess::start({json{{"tws", gateway()}}});
  ASSERT_TRUE(sandbox);
  const std::string address = fmt::format("127.0.0.1:{}", sandbox->tws_port());
  auto holder = tws::Client::connect(address, 2001);
  ASSERT_TRUE(holder) << holder.error().text();

  const CliRun next = run_cli(*sandbox, "", std::nullopt, {"accounts"});
  EXPECT_EQ(next.cli.exit_status, 0) << next.cli.err;
  EXPECT_NE(next.cli.err.find(fmt::format("[ibkr] connecting to {0} with client_id=2001\n"
                                          "[ibkr] client_id=2001 is in use, trying the next one\n"
                                          "[ibkr] connecting to {0} with client_id=2002\n"
                                          "[ibkr] connected successfully (server_version=193)\n",
                                          address)),
            std::string::npos)
      << next.cli.err;
  EXPECT_EQ(started_client_ids(*sandbox), (std::vector<std::string>{"2001", "2001", "2002"}));

  const CliRun configured = run_cli(*sandbox, "", 2001, {"accounts"});
  EXPECT_EQ(configured.cli.exit_status, 1) << configured.cli.err;
  EXPECT_TRUE(configured.cli.err.ends_with(
      " — client_id 2001 is already in use by another API connection; close that connection or "
      "set another client_id.\n"))
      << configured.cli.err;
  EXPECT_EQ(started_client_ids(*sandbox).size(), 4u);
}

// Every id tried is taken: a few attempts, then the last id is named.
TEST(IbkrAccountChoiceCli, AttemptsEndAfterAFewTakenIds) {
  json tws = gateway();
  tws["faults"] = {{"client_ids_in_use", {2001, 2002, 2003, 2004, 2005, 2006}}};
  auto sandbox = SandboxProcess::start({json{{"tws", tws}}});
  ASSERT_TRUE(sandbox);
  const CliRun run = run_cli(*sandbox, "", std::nullopt, {"status"});
  EXPECT_EQ(run.cli.exit_status, 1) << run.cli.err;
  EXPECT_NE(run.cli.err.find("(client_id=2005): "), std::string::npos) << run.cli.err;
  EXPECT_TRUE(
      run.cli.err.ends_with(" — client_id 2005 is already in use by another API "
                            "connection; close that connection or set another "
                            "client_id.\n"))
      << run.cli.err;
  EXPECT_EQ(started_client_ids(*sandbox),
            (std::vector<std::string>{"2001", "2002", "2003", "2004", "2005"}));
}

}  // namespace
}  // namespace quorvane::testing
