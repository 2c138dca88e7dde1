/*
 * Sends a locate request, accept or decline and follows the pushed updates until the locate
 * settles for that action. Each command fills in a LocateAction, and run_locate_action takes it
 * through the same steps: read the waits, confirm if there is a summary, send, start the stream,
 * follow, journal, report. The verdict table of the action decides both when following stops and
 * which exit status results. The waits are read first, so that a bad setting ends the command
 * before anything has been sent.
 */
#include "commands/locate_commands.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "commands/follow_start.hpp"
#include "commands/order_sending.hpp"
#include "main/exit_status.hpp"
#include "orders/order_output.hpp"
#include "output/record_json_output.hpp"
#include "text/case_mapping.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// What a locate's state means for the action that was taken.
enum class Verdict { Open, Succeeded, Failed };

// The verdict on each state, in the order of ShortLocateStatus: Pending,
// Quoted, Accepted, Declined, Expired, Failed.
using Verdicts = std::array<Verdict, 6>;
// A request has reached its goal once an offer is quoted, so Quoted already ends the wait with
// success.
constexpr Verdicts kRequestVerdicts = {Verdict::Open,   Verdict::Succeeded, Verdict::Succeeded,
                                       Verdict::Failed, Verdict::Failed,    Verdict::Failed};
// Here Quoted stays open: it is the state of an offer not yet accepted, so an update that still
// shows it says nothing about the result.
constexpr Verdicts kAcceptVerdicts = {Verdict::Open,   Verdict::Open,   Verdict::Succeeded,
                                      Verdict::Failed, Verdict::Failed, Verdict::Failed};
// An offer that expired is as good as declined.
constexpr Verdicts kDeclineVerdicts = {Verdict::Open,      Verdict::Open,      Verdict::Failed,
                                       Verdict::Succeeded, Verdict::Succeeded, Verdict::Failed};

// One of the three locate actions: what it sends and how its locate ends.
struct LocateAction {
  const char* journal_action;  // "locate-request", ...
  const char* failure_text;    // "Locate request failed"
  nlohmann::json parameters;
  // Runs while run_locate_action is active; the commands' lambdas capture their locals by
  // reference, so it must not be kept beyond that call.
  std::function<Result<void>(Broker&)> send;
  // The locate the action is about: this id, or (a request) those pushed for
  // the symbol from now on.
  std::optional<std::string> locate_id;
  // Set for a request, whose locate id is not known until a push names it.
  std::optional<std::string> symbol;
  // A reference, so the table must outlive the action; the constants above do.
  const Verdicts& verdicts;
  // What is shown and confirmed before an action that may cost money is
  // sent, as for an order; none for one that costs nothing.
  std::optional<std::string> summary = std::nullopt;

  // The state's numeric value is the index, so the tables must change together with the order or
  // number of the enum's states. For example, Quoted has index 1, which gives Succeeded for a
  // request and Open for an accept.
  Verdict verdict(ShortLocateStatus status) const {
    return verdicts[static_cast<std::size_t>(status)];
  }
};

// Broker text escaped for the terminal.
std::string locate_line(const ShortLocate& locate) {
  std::string line = fmt::format(
      "Locate {} {} {} requested {}", locate.id, locate.symbol.empty() ? "?" : locate.symbol,
      short_locate_status_name(locate.status), locate.requested_quantity);
  if (const auto& offer = locate.offer) {
    line += fmt::format(" offer {} @ {} total {:.2f} expires {}", offer->quantity,
                        offer->price_per_share, offer->total_cost,
                        offer->expires_at.empty() ? "unknown" : offer->expires_at);
  }
  // The whole line is escaped at once, broker ids and dates included; the newline is added
  // afterwards so that it stays a real line break.
  return terminal_text(line) + "\n";
}

// "Accept locate 900001 (AAPL: 100 @ 0.02, total 2.00), account DXP-1001
// (Paper)", with what the snapshot knows of the offer.
std::string accept_summary(const CommandContext& context, const std::string& id) {
  const BrokerState& state = context.connection.state;
  // Stays empty when the snapshot has no offer for this id; the summary then names just the id and
  // the account.
  std::string known;
  for (const ShortLocate& locate : state.short_locates) {
    if (locate.id == id && locate.offer) {
      known = fmt::format(" ({}: {} @ {}, total {:.2f})",
                          locate.symbol.empty() ? "?" : locate.symbol, locate.offer->quantity,
                          locate.offer->price_per_share, locate.offer->total_cost);
    }
  }
  return fmt::format("Accept locate {}{}, {}", id, known, account_text(trading_account(context)));
}

// The locate updates that concern the action, as they came.
std::vector<ShortLocate> follow_locate(EventFollower& follower, const LocateAction& action,
                                       std::chrono::milliseconds window, CommandContext& context) {
  // The ids followed so far: one from the start for an accept or decline, none for a request until
  // a matching symbol is pushed.
  std::set<std::string> ids;
  if (action.locate_id) {
    ids.insert(*action.locate_id);
  }
  std::vector<ShortLocate> updates;
  const auto watch = [&](const BrokerEvent& event, const BrokerState&) {
    const auto* update = std::get_if<event::ShortLocateUpdate>(&event);
    if (update == nullptr) {
      return false;
    }
    const ShortLocate& locate = update->locate;
    // Case is ignored, so a request for "aapl" matches a push for "AAPL". The id is then
    // remembered, and later updates of that locate are taken by id even if they carry no symbol.
    if (action.symbol && ascii_to_lower(locate.symbol) == ascii_to_lower(*action.symbol)) {
      ids.insert(locate.id);
    }
    if (!ids.contains(locate.id)) {
      return false;
    }
    updates.push_back(locate);
    if (!context.cli.json) {
      context.out << locate_line(locate) << std::flush;
    }
    // Open keeps the follow going. For a request, Pending then Quoted gives two updates and stops
    // at the second.
    return action.verdict(locate.status) != Verdict::Open;
  };
  // The outcome is not looked at: after a timeout, a closed stream or an interrupt, the caller
  // judges by the last update collected.
  follower.follow_until(EventFollower::Clock::now() + window, watch);
  return updates;
}

int run_locate_action(CommandContext& context, const LocateAction& action) {
  BrokerConnection& connection = context.connection;
  const auto waits = command_waits_or_report(context.output);
  if (!waits) {
    return kExitFailure;
  }
  if (action.summary) {
    context.err << *action.summary << '\n';
    const TradingAccount account = trading_account(context);
    // Takes the locate id without a test, so an action with a summary must also set locate_id.
    if (!confirm_sending(confirmation_request(context, account, *action.locate_id, "locate id"),
                         std::cin, context.err)) {
      return kExitFailure;
    }
  }
  JournalEntry entry;
  entry.action = action.journal_action;
  entry.parameters = action.parameters;
  // A refused send is journaled before it is reported, and the stream is never started.
  if (auto sent = action.send(*connection.broker); !sent) {
    entry.error = sent.error().display();
    entry.outcome = "refused";
    context.journal.append(entry);
    context.output.fail(fmt::format("{}: {}", action.failure_text, *entry.error), "refused");
    return kExitFailure;
  }

  std::vector<ShortLocate> updates;
  // The action has already gone out, so a stream that fails to start does not return here: the
  // journal entry is still written, with "no update", and the exit status says the outcome is
  // unknown.
  if (auto follower = start_following(connection, context.output)) {
    updates = follow_locate(*follower, action, waits->locate_window, context);
  }
  // The last state seen is recorded even if it has not settled, so a window that ends after
  // Pending journals that state.
  entry.outcome = updates.empty() ? "no update" : short_locate_status_name(updates.back().status);
  if (!updates.empty()) {
    // The replace handler substitutes invalid UTF-8 in broker text; the default handler would
    // throw, and the sent action would miss its journal entry.
    entry.reply = nlohmann::json(updates.back())
                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  context.journal.append(entry);
  if (context.cli.json) {
    context.output.write_document(updates);
  }

  // No update at all counts as Open, the same as a last state that is not final for this action.
  const Verdict verdict = updates.empty() ? Verdict::Open : action.verdict(updates.back().status);
  if (verdict == Verdict::Open) {
    context.err << fmt::format("The locate has not settled within {}; it may still change.\n",
                               seconds_text(waits->locate_window));
    // A status apart from failure, since the locate may still go through after the command has
    // ended.
    return kExitOutcomeUnknown;
  }
  return verdict == Verdict::Succeeded ? kExitSuccess : kExitFailure;
}

}  // namespace

int run_locate_request(CommandContext& context) {
  const std::string symbol = context.cli.target;
  // Rounds to the nearest whole number, halves away from zero: 99.6 becomes 100. The journal and
  // the broker get the same rounded value.
  const auto quantity = static_cast<std::int64_t>(std::llround(context.cli.order.quantity));
  return run_locate_action(
      context, {"locate-request",
                "Locate request failed",
                {{"symbol", symbol}, {"quantity", quantity}},
                [&](Broker& broker) { return broker.request_short_locate(symbol, quantity); },
                std::nullopt,
                symbol,
                kRequestVerdicts});
}

// Accepting an offer pays for the locate: it is confirmed like an order.
int run_locate_accept(CommandContext& context) {
  const std::string id = context.cli.target;
  return run_locate_action(context, {"locate-accept",
                                     "Locate accept failed",
                                     {{"id", id}},
                                     [&](Broker& broker) { return broker.accept_short_locate(id); },
                                     id,
                                     std::nullopt,
                                     kAcceptVerdicts,
                                     accept_summary(context, id)});
}

int run_locate_decline(CommandContext& context) {
  const std::string id = context.cli.target;
  return run_locate_action(context,
                           {"locate-decline",
                            "Locate decline failed",
                            {{"id", id}},
                            [&](Broker& broker) { return broker.decline_short_locate(id); },
                            id,
                            std::nullopt,
                            kDeclineVerdicts});
}

}  // namespace quorvane
