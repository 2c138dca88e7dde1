#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "broker/order_ticket.hpp"
#include "commands/command_context.hpp"
#include "commands/event_follower.hpp"
#include "orders/order_output.hpp"
#include "terminal/confirmation.hpp"

namespace quorvane {

// The road every order shares (buy, sell, and a close on Interactive
// Brokers): the summary line, the confirmation, a "sending" journal line, the
// order itself, its acknowledgement, the result, and the journal line with
// the outcome. Returns the exit status.
int send_order(CommandContext& context, const OrderTicket& ticket, const std::string& action,
               const nlohmann::json& parameters);

// The account the command's requests go to: the one its summary, its
// confirmation, its journal lines and its JSON result name.
TradingAccount trading_account(const CommandContext& context);

// How to ask before acting on the account: a live account's user types
// `word` (the symbol, or the order id of a cancel).
ConfirmationRequest confirmation_request(const CommandContext& context,
                                         const TradingAccount& account, std::string word,
                                         std::string word_name);

// Starts following the event stream before an action is sent, so that no
// answer to it is missed. On failure it says so ("{what} not sent: …"),
// journals the action as not sent and returns none.
std::optional<EventFollower> follow_before_sending(CommandContext& context, const std::string& what,
                                                   const JournalEntry& entry);

// How a failed send is told.
struct SendFailureText {
  std::string refused;     // "Order not sent"
  std::string unanswered;  // "Order sent, no answer"
  std::string advice;      // "It may be working: check `quorvane-cli orders`."
};

// The action failed. When the broker refused it or it never went out: says so
// on err ("{refused}: {error}"), journals it as refused and returns the
// failure status. When it went out and no answer came, the broker may have
// acted on it: "{unanswered}: {error}. {advice}", journaled as unknown, and
// the outcome-unknown status.
int report_send_failure(CommandContext& context, JournalEntry& entry, const SendFailureText& text,
                        const BrokerError& error);
// The same telling for an entry whose error and outcome are already set and
// journalled.
int tell_send_failure(CommandContext& context, const JournalEntry& entry,
                      const SendFailureText& text, const BrokerError& error);

// The result for standard output: the JSON document with --json, else the
// line, broker text in it escaped.
void print_result(CommandContext& context, const std::string& line, const nlohmann::json& document);

// Asks as the request says (confirm_sending); a refusal is also the failure
// that the JSON document names, with the action's parameters.
bool confirmed(CommandContext& context, const ConfirmationRequest& request,
               const nlohmann::json& parameters);

}  // namespace quorvane
