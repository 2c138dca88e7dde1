// quorvane-cli tui in a real terminal (tmux) against the sandbox.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"
#include "tmux_session.hpp"
#include "tws/gateway_scenario.hpp"

namespace quorvane::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Distinctive enough to search for, so tests can check that it never reaches the debug log.
constexpr const char* kPassword = "tui-secret-7";

// Rows are separated by newlines, so a text that wraps onto a second row is not found.
bool shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// The default scenario with its own password, and AAPL quoted anew a while
// after each push connection opened.
json scenario(const json& changes = json::object()) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["credentials"] = json::array({{{"username", "demo"}, {"password", kPassword}}});
  // These prices appear nowhere in the first screen the tests wait for, so 205.00 on the screen
  // shows that a push arrived.
  const json quote = {{"type", "QUOTE"},
                      {"body", json::array({{{"symbol", "AAPL"},
                                             {"bid", 205.0},
                                             {"ask", 205.04},
                                             {"markPrice", 205.02},
                                             {"date", 1765560100000}}})}};
  // The entry names no connection, so a stream opened after a reconnect gets the quote as well, 3
  // s after it opens.
  dxtrade["push"]["faults"] =
      json::array({{{"frames_after", json::array({{{"message", quote}, {"delay_ms", 3000}}})}}});
  // A merge patch merges objects but replaces arrays whole. Changes that hold a "faults" array
  // would therefore lose the quote above; a test that wants both appends to the finished document
  // instead.
  dxtrade.merge_patch(changes);
  return {{"dxtrade", std::move(dxtrade)}};
}

// A run of `quorvane-cli tui` in the terminal, with the terminal's settings
// taken before and after it and its exit status written down.
struct ViewRun {
  // Members are destroyed in reverse order, so the terminal and the view in it go before the
  // sandbox they talk to. Either pointer is null when its part did not start.
  std::unique_ptr<SandboxProcess> sandbox;
  std::unique_ptr<TmuxSession> tmux;

  // Needs a started terminal. A file that does not exist reads as empty text.
  std::string file(const std::string& name) const {
    std::ifstream in(tmux->folder() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The view's exit status once it has ended.
  std::string exit_status() const { return wait_for_file(tmux->folder() / "exit-status"); }
};

enum class Sandbox { DxTrade, Ibkr };

// Starts the sandbox first, because its port goes into the configuration, and then the view in a
// 100x30 terminal. A failure comes back as a null member, so each test asserts both pointers
// before using them.
ViewRun start_view(const std::string& account_toml, const json& scenario_document,
                   const std::string& arguments = "", Sandbox broker = Sandbox::DxTrade) {
  ViewRun run;
  run.sandbox = SandboxProcess::start(scenario_document);
  if (!run.sandbox) {
    return run;
  }
  run.tmux = std::make_unique<TmuxSession>();
  // The configuration, the debug log, the state directory and the files the shell writes all share
  // the session's folder, which is deleted with it.
  const std::filesystem::path folder = run.tmux->folder();
  // The two brokers are reached differently: DXtrade by the sandbox's base URL with a user name
  // and password, the TWS gateway by a local port and a client id.
  const std::string broker_table =
      broker == Sandbox::DxTrade
          ? fmt::format(
                "broker_type = \"dxtrade\"\nbase_url = \"{}\"\nusername = \"demo\"\n"
                "password = \"{}\"\n",
                run.sandbox->base_url(), kPassword)
          : fmt::format(
                "broker_type = \"ibkr\"\ngateway_address = \"127.0.0.1:{}\"\nclient_id = 7\n",
                run.sandbox->tws_port());
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the command starts.
  std::ofstream(folder / "config.toml")
      << fmt::format("[broker]\n{}\n[account]\n{}\n\n[tui]\nrefresh_ms = 50\ndebug_log = \"{}\"\n",
                     broker_table, account_toml, (folder / "debug.log").string());
  // The order of the steps matters. The exit status is saved straight after the view ends, before
  // another command replaces it, and is moved to its final name only after stty-after is written.
  // Once exit-status can be read, it is whole and the terminal settings are there to compare.
  // XDG_STATE_HOME points at the folder, which puts the journal in its quorvane subfolder.
  const std::string command = fmt::format(
      "cd '{}' && stty -g > stty-before; env -u QUORVANE_PRIVATE_BUS XDG_STATE_HOME=\"$PWD\" "
      "QUORVANE_DXTRADE_DELAY_SCALE=0.05 '{}' '{}' -c config.toml tui {} 2> stderr.txt; "
      "echo $? > status; stty -g > stty-after; mv status exit-status",
      folder.string(), QUORVANE_SECRET_SERVICE_SCRIPT, QUORVANE_CLI_PATH, arguments);
  // On failure the session is dropped, so callers see a null tmux and stop at their assertion.
  if (!run.tmux->start(command, 100, 30)) {
    ADD_FAILURE() << "tmux did not start";
    run.tmux.reset();
  }
  return run;
}

// One session goes through the first snapshot, a pushed quote, an unarmed hotkey, three resizes
// and the exit by key, then checks the terminal, the sandbox's requests and the debug log.
TEST(TuiTerminalTest, TheViewShowsTheAccountFollowsPushesAndLeavesTheTerminalAsItWas) {
  ViewRun run = start_view("id = \"DXP-1001\"", scenario());
  ASSERT_TRUE(run.sandbox && run.tmux);
  std::string screen = run.tmux->wait_for([](const std::string& shown) {
    return shows(shown, "Positions (2)") && shows(shown, "201.62");
  });
  // wait_for also returns when its time is up, so the screen is checked again; standard error is
  // printed to show why a view did not start.
  ASSERT_TRUE(shows(screen, "Positions (2)")) << screen << run.file("stderr.txt");
  EXPECT_TRUE(shows(screen, " dxtrade  DXP-1001  Paper  Connected  not armed")) << screen;
  EXPECT_TRUE(shows(screen, "Equity 101,234.50")) << screen;
  // The last column is the quantity times the mark price: 100 x 201.64 = 20,164.00.
  EXPECT_TRUE(shows(screen, " AAPL            100      189.50      201.64      20,164.00"))
      << screen;
  EXPECT_TRUE(shows(screen, " 501001     TSLA      BUY  LIMIT")) << screen;

  // The quote pushed three seconds after the stream opened.
  screen = run.tmux->wait_for([](const std::string& shown) { return shows(shown, "205.00"); });
  // The last column is the spread: 205.04 - 205.00 = 0.04.
  EXPECT_TRUE(shows(screen, " AAPL            205.00      205.04      205.02      0.04")) << screen;

  // Unarmed, a hotkey sends nothing.
  run.tmux->send_keys({"M-1"});
  // Waiting for the refusal also proves that the key was handled before the request log is checked
  // for orders.
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Hotkeys are not armed"); });
  EXPECT_TRUE(shows(screen, "Hotkeys are not armed (Ctrl+A arms them): nothing sent.")) << screen;

  // At 70 columns the totals are laid out in rows that still fit; the line expected below is one
  // of them.
  run.tmux->resize(70, 20);
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, " Open P&L +1,234.50   Day P&L"); });
  EXPECT_TRUE(shows(screen, " Open P&L +1,234.50   Day P&L +455.75   Init margin 17,024.00"))
      << screen;
  // Below the smallest usable size a message with the current size replaces the view.
  run.tmux->resize(50, 12);
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Terminal too small (50x12)"); });
  EXPECT_TRUE(shows(screen, "Terminal too small (50x12)")) << screen;
  // Growing the window again must bring the full view back without a restart.
  run.tmux->resize(100, 30);
  run.tmux->wait_for([](const std::string& shown) { return shows(shown, "Positions (2)"); });

  run.tmux->send_keys({"q"});
  // This wait comes before the settings are compared, as stty-after exists only once the view has
  // ended.
  EXPECT_EQ(run.exit_status(), "0\n");
  // The terminal's own screen is back: the view's is gone from it.
  screen =
      run.tmux->wait_for([](const std::string& shown) { return !shows(shown, "Positions (2)"); });
  EXPECT_FALSE(shows(screen, "Positions (2)")) << screen;
  EXPECT_EQ(run.file("stty-after"), run.file("stty-before"));

  // Entries without a path read as an empty one. No order request may appear, since the hotkey was
  // pressed unarmed.
  for (const json& request : run.sandbox->request_log()) {
    EXPECT_NE(request.value("path", ""), "/api/orders/single");
  }
  const std::string log = run.file("debug.log");
  // The key is logged with the action it is bound to even though nothing was sent.
  EXPECT_TRUE(shows(log, "[tui] key Alt+1 -> hotkey limit_sell on AAPL")) << log;
  EXPECT_TRUE(shows(log, "[tui] resized to 50x12")) << log;
  EXPECT_FALSE(shows(log, kPassword)) << log;
  // Nothing but the start-up lines reached the terminal's standard error.
  EXPECT_FALSE(shows(run.file("stderr.txt"), "[tui]")) << run.file("stderr.txt");
}

TEST(TuiTerminalTest, ALiveAccountArmsOnlyWithItsIdTypedAndSigtermRestoresTheTerminal) {
  // The account is live and allowed in the configuration, but the view still starts unarmed.
  ViewRun run = start_view("id = \"DXL-2001\"\nallow_live = true", scenario(), "AAPL");
  ASSERT_TRUE(run.sandbox && run.tmux);
  std::string screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "DXL-2001   LIVE   Connected"); });
  ASSERT_TRUE(shows(screen, "DXL-2001   LIVE   Connected")) << screen << run.file("stderr.txt");

  run.tmux->send_keys({"C-a"});
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Live account: type its id"); });
  ASSERT_TRUE(shows(screen, "Live account: type its id, then Enter, to arm")) << screen;
  // The id of another account, well formed but not the one in the header, must not arm the view.
  run.tmux->send_text("DXP-1001");
  run.tmux->send_keys({"Enter"});
  // The capital N matters: the header already shows "not armed", so waiting for that would end at
  // once.
  screen = run.tmux->wait_for([](const std::string& shown) { return shows(shown, "Not armed"); });
  EXPECT_TRUE(shows(screen, "Not armed: the id typed is not the account's")) << screen;
  EXPECT_TRUE(shows(screen, "not armed")) << screen;

  run.tmux->send_keys({"C-a"});
  run.tmux->send_text("DXL-2001");
  run.tmux->send_keys({"Enter"});
  // The capitals and the spaces around the word pick out the header's mark, which "not armed"
  // cannot match.
  screen = run.tmux->wait_for([](const std::string& shown) { return shows(shown, " ARMED "); });
  EXPECT_TRUE(shows(screen, "Connected   ARMED ")) << screen;
  EXPECT_TRUE(shows(screen, "Hotkeys ARMED on account DXL-2001")) << screen;

  const auto shell = run.tmux->shell_pid();
  ASSERT_TRUE(shell.has_value());
  // The pane's own process is the shell, and the view runs somewhere below it. The signal has to
  // reach the view itself, so that the shell survives to record the exit status and settings.
  const auto view = descendant_named(*shell, "quorvane-cli");
  ASSERT_TRUE(view.has_value());
  ASSERT_EQ(::kill(*view, SIGTERM), 0);
  // 128 + 15, the shell's way of reporting SIGTERM.
  EXPECT_EQ(run.exit_status(), "143\n");
  // A view ended by a signal must put the terminal back just as one left with q does.
  EXPECT_EQ(run.file("stty-after"), run.file("stty-before"));
  const std::string log = run.file("debug.log");
  // Characters typed into the prompt are logged without naming them; "key D " would be the first
  // letter of the id.
  EXPECT_TRUE(shows(log, "[tui] key (typed) -> prompt")) << log;
  EXPECT_FALSE(shows(log, "key D ")) << log;
}

TEST(TuiTerminalTest, ArmedHotkeysTradeAndCancelThroughTheOrderPath) {
  ViewRun run = start_view("id = \"DXP-1001\"", scenario());
  ASSERT_TRUE(run.sandbox && run.tmux);
  std::string screen =
      run.tmux->wait_for([](const std::string& shown) { return shows(shown, "205.00"); });
  // The hotkey's price comes from the current bid, so the pushed quote must be on the screen
  // first; otherwise the limit below would differ.
  ASSERT_TRUE(shows(screen, "205.00")) << screen << run.file("stderr.txt");
  run.tmux->send_keys({"C-a"});
  // Arming has to show before the hotkey is pressed, or the key could be refused as unarmed. A
  // paper account asks for no id.
  run.tmux->wait_for([](const std::string& shown) { return shows(shown, " ARMED "); });

  // Alt+1 on the selected AAPL: a limit sell of 1 at the bid less 0.05.
  run.tmux->send_keys({"M-1"});
  // 205.00 - 0.05 = 204.95.
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Sell 1 AAPL limit 204.95, DAY"); });
  EXPECT_TRUE(shows(screen, "Sell 1 AAPL limit 204.95, DAY, account DXP-1001 (Paper)")) << screen;
  // The elapsed time comes with the result of the order, so this waits for the answer and not
  // merely for the order's text.
  screen = run.tmux->wait_for([](const std::string& shown) { return shows(shown, " ms)"); });
  EXPECT_TRUE(shows(screen, "WORKING")) << screen;
  std::vector<json> orders;
  for (const json& request : run.sandbox->request_log()) {
    if (request.value("path", "") == "/api/orders/single") {
      // The log holds the body as a string, which has to be parsed a second time.
      orders.push_back(json::parse(request.at("body").get<std::string>()));
    }
  }
  // One key press must send exactly one order.
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].at("orderSide"), "SELL");
  EXPECT_EQ(orders[0].at("limitPrice"), 204.95);
  EXPECT_EQ(orders[0].at("legs").at(0).at("symbol"), "AAPL");

  // Ctrl+U cancels it; Ctrl+X twice every working order left.
  run.tmux->send_keys({"C-u"});
  // The wait is for the confirmed cancellation, so the new order is gone before the remaining ones
  // are cancelled.
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "cancelled (confirmed)"); });
  EXPECT_TRUE(shows(screen, "cancelled (confirmed)")) << screen;
  run.tmux->send_keys({"C-x"});
  run.tmux->send_keys({"C-x"});
  // The two orders left came with the scenario. Each cancellation is reported separately, so both
  // lines are awaited before the list is expected to be empty.
  screen = run.tmux->wait_for([](const std::string& shown) {
    return shows(shown, "Order 501001 cancelled") && shows(shown, "Order 501002 cancelled");
  });
  EXPECT_TRUE(shows(screen, "Working orders (0)")) << screen;
  run.tmux->send_keys({"q"});
  // The journal and the log are read after the view has ended.
  EXPECT_EQ(run.exit_status(), "0\n");

  const std::string journal = run.file("quorvane/journal.jsonl");
  // The match is on raw JSON text, so it depends on the journal being written without spaces after
  // the colons.
  EXPECT_TRUE(shows(journal, R"("action":"send")")) << journal;
  EXPECT_TRUE(shows(journal, R"("outcome":"working")")) << journal;
  EXPECT_TRUE(shows(journal, R"("outcome":"cancelled")")) << journal;
  const std::string log = run.file("debug.log");
  EXPECT_TRUE(shows(log, "[tui] key Alt+1 -> hotkey limit_sell on AAPL")) << log;
  EXPECT_TRUE(shows(log, " ms)")) << log;
}

// The requests of the sandbox's log to that path.
std::size_t requests_to(const SandboxProcess& sandbox, const std::string& path) {
  std::size_t count = 0;
  for (const json& request : sandbox.request_log()) {
    // Only an exact path counts; entries without one read as empty and are passed over.
    count += request.value("path", "") == path ? 1 : 0;
  }
  return count;
}

TEST(TuiTerminalTest, ADroppedPushStreamDisarmsAndTheViewConnectsAgainUntilSighup) {
  json document = scenario();
  // The first push connection is dropped two seconds after it opened.
  document["dxtrade"]["push"]["faults"].push_back(
      {{"connections", {1}}, {"close_after_ms", 2000}, {"close_mode", "drop"}});
  // The drop at 2000 ms comes before the quote due at 3000 ms, so the first connection never
  // delivers 205.00. Seeing it later proves that the second stream is feeding the screen.
  ViewRun run = start_view("id = \"DXP-1001\"", document);
  ASSERT_TRUE(run.sandbox && run.tmux);
  std::string screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Connected  not armed"); });
  ASSERT_TRUE(shows(screen, "Positions (2)")) << screen << run.file("stderr.txt");
  run.tmux->send_keys({"C-a"});
  // The view must be armed before the stream drops, or the disarming could not be seen.
  run.tmux->wait_for([](const std::string& shown) { return shows(shown, " ARMED "); });

  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Disconnected  Reconnecting in 1 s"); });
  // The state and the lost arming share one header line, while the reason stands in a message of
  // its own.
  EXPECT_TRUE(shows(screen, "Disconnected  Reconnecting in 1 s  not armed")) << screen;
  EXPECT_TRUE(shows(screen, "The broker's event stream ended: hotkeys disarmed")) << screen;

  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Reconnected to dxtrade"); });
  // A successful reconnect does not restore the arming; that takes a new Ctrl+A.
  EXPECT_TRUE(shows(screen, " dxtrade  DXP-1001  Paper  Connected  not armed")) << screen;
  EXPECT_TRUE(shows(screen, "Equity 101,234.50")) << screen;
  EXPECT_TRUE(shows(screen, "Positions (2)")) << screen;
  // One login and one market data request for each of the two connections: the reconnect starts a
  // fresh session and subscribes again.
  EXPECT_EQ(requests_to(*run.sandbox, "/api/auth/login"), 2u);
  EXPECT_EQ(requests_to(*run.sandbox, "/api/marketdata"), 2u);
  // The new stream moves the screen: the quote it pushes a while after opening.
  screen = run.tmux->wait_for([](const std::string& shown) { return shows(shown, "205.00"); });
  EXPECT_TRUE(shows(screen, " AAPL            205.00      205.04")) << screen;
  // Still disarmed: a hotkey sends nothing.
  run.tmux->send_keys({"M-1"});
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Hotkeys are not armed"); });
  EXPECT_TRUE(shows(screen, "Hotkeys are not armed (Ctrl+A arms them): nothing sent.")) << screen;

  const auto shell = run.tmux->shell_pid();
  ASSERT_TRUE(shell.has_value());
  const auto view = descendant_named(*shell, "quorvane-cli");
  ASSERT_TRUE(view.has_value());
  ASSERT_EQ(::kill(*view, SIGHUP), 0);
  // 128 + 1, the shell's way of reporting SIGHUP.
  EXPECT_EQ(run.exit_status(), "129\n");
  EXPECT_EQ(run.file("stty-after"), run.file("stty-before"));
  // The only hotkey was pressed while disarmed, so no order may have gone out on either
  // connection.
  EXPECT_EQ(requests_to(*run.sandbox, "/api/orders/single"), 0u);
  const std::string log = run.file("debug.log");
  EXPECT_TRUE(shows(log, "[tui] event stream closed")) << log;
  EXPECT_TRUE(shows(log, "[tui] reconnected")) << log;
  EXPECT_FALSE(shows(log, kPassword)) << log;
}

TEST(TuiTerminalTest, FailedTriesWaitLongerAndQLeavesWhileTheViewReconnects) {
  ViewRun run = start_view("id = \"DXP-1001\"", scenario());
  ASSERT_TRUE(run.sandbox && run.tmux);
  std::string screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Connected  not armed"); });
  ASSERT_TRUE(shows(screen, "Positions (2)")) << screen << run.file("stderr.txt");
  // The platform goes away: its push stream with it, and every later try fails.
  run.sandbox.reset();
  // The first wait is 1 s, so "2 s" appears only after a try has failed. The sandbox pointer is
  // null from here on, which leaves the screen and the files to check.
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Reconnecting in 2 s"); });
  EXPECT_TRUE(shows(screen, "Reconnect failed: ")) << screen;
  EXPECT_TRUE(shows(screen, "Disconnected  Reconnecting in 2 s")) << screen;
  // The last screen stays up meanwhile.
  EXPECT_TRUE(shows(screen, "Positions (2)")) << screen;
  // The key is sent while the view is still disconnected; leaving must not depend on a connection,
  // and it still counts as a normal exit.
  run.tmux->send_keys({"q"});
  EXPECT_EQ(run.exit_status(), "0\n");
  EXPECT_EQ(run.file("stty-after"), run.file("stty-before"));
  const std::string log = run.file("debug.log");
  // The log keeps both waits, including the first, which the screen may have shown too briefly to
  // catch.
  EXPECT_TRUE(shows(log, "[tui] connecting again in 1000 ms")) << log;
  EXPECT_TRUE(shows(log, "[tui] connecting again in 2000 ms")) << log;
}

TEST(TuiTerminalTest, TheViewConnectsAgainWhenTheGatewayClosesTheConnection) {
  json gateway = sandbox::tws::default_scenario();
  // Only the first connection is closed, after 2 s, so the second stays up for the checks that
  // follow.
  gateway["faults"] = {{"close_after_ms", 2000}, {"close_connections", {1}}};
  ViewRun run = start_view("id = \"DU1234567\"", {{"tws", gateway}}, "", Sandbox::Ibkr);
  ASSERT_TRUE(run.sandbox && run.tmux);
  // A price on the screen shows that the quotes were subscribed before the gateway closes the
  // connection.
  std::string screen =
      run.tmux->wait_for([](const std::string& shown) { return shows(shown, "172.45"); });
  ASSERT_TRUE(shows(screen, " ibkr  DU1234567  Paper  Connected"))
      << screen << run.file("stderr.txt");
  screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "Disconnected  Reconnecting in 1 s"); });
  EXPECT_TRUE(shows(screen, " ibkr  DU1234567  Paper  Disconnected  Reconnecting in 1 s"))
      << screen;
  // The fresh snapshot, then the quotes subscribed again.
  screen = run.tmux->wait_for([](const std::string& shown) {
    return shows(shown, "Reconnected to ibkr") && shows(shown, "172.45");
  });
  EXPECT_TRUE(shows(screen, " ibkr  DU1234567  Paper  Connected  not armed")) << screen;
  // The position row has to be complete again after the reconnect, not only the header.
  EXPECT_TRUE(shows(screen, " AAPL            100      172.50      172.50")) << screen;
  EXPECT_TRUE(shows(screen, " AAPL            172.45      172.55      172.50      0.10")) << screen;
  // The quotes were asked for again on the second connection.
  bool subscribed_again = false;
  for (const json& request : run.sandbox->request_log()) {
    // An entry must match on all three fields; one that lacks any of them falls back to a default
    // that does not match. Connection 2 is the one made after the close.
    subscribed_again = subscribed_again || (request.value("server", "") == "tws" &&
                                            request.value("connection", 0) == 2 &&
                                            request.value("request", "") == "market_data");
  }
  EXPECT_TRUE(subscribed_again);
  run.tmux->send_keys({"q"});
  EXPECT_EQ(run.exit_status(), "0\n");
  EXPECT_EQ(run.file("stty-after"), run.file("stty-before"));
}

TEST(TuiTerminalTest, TheViewOfAnInteractiveBrokersAccountTradesOnItsQuotes) {
  ViewRun run = start_view("id = \"DU1234567\"", {{"tws", sandbox::tws::default_scenario()}}, "",
                           Sandbox::Ibkr);
  ASSERT_TRUE(run.sandbox && run.tmux);
  // AAPL is quoted live and MSFT delayed, so their prices may arrive at different times; both are
  // awaited before the rows are compared.
  std::string screen = run.tmux->wait_for(
      [](const std::string& shown) { return shows(shown, "172.45") && shows(shown, "410.20"); });
  ASSERT_TRUE(shows(screen, " ibkr  DU1234567  Paper  Connected"))
      << screen << run.file("stderr.txt");
  EXPECT_TRUE(shows(screen, " AAPL            100      172.50      172.50")) << screen;
  // The spread is 172.55 - 172.45 = 0.10.
  EXPECT_TRUE(shows(screen, " AAPL            172.45      172.55      172.50      0.10")) << screen;
  // MSFT's prices come delayed.
  EXPECT_TRUE(shows(screen, " MSFT*           410.20      410.30      410.25")) << screen;

  run.tmux->send_keys({"C-a"});
  // As with DXtrade, the hotkey may only be pressed once the header shows the arming.
  run.tmux->wait_for([](const std::string& shown) { return shows(shown, " ARMED "); });
  run.tmux->send_keys({"M-1"});
  screen = run.tmux->wait_for([](const std::string& shown) { return shows(shown, " ms)"); });
  // The limit follows the gateway's bid by the same rule as on DXtrade: 172.45 - 0.05 = 172.40.
  EXPECT_TRUE(shows(screen, "Sell 1 AAPL limit 172.40, DAY, account DU1234567 (Paper)")) << screen;
  EXPECT_TRUE(shows(screen, " ms)")) << screen;
  run.tmux->send_keys({"q"});
  // The exit status is awaited first, so the settings and the log are complete when they are read.
  EXPECT_EQ(run.exit_status(), "0\n");
  EXPECT_EQ(run.file("stty-after"), run.file("stty-before"));
  EXPECT_TRUE(shows(run.file("debug.log"), "[tui] view started on ibkr account DU1234567 (paper)"))
      << run.file("debug.log");
}

}  // namespace
}  // namespace quorvane::testing
