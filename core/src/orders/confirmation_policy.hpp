#pragma once

#include <string>

namespace quorvane {

// Whether the user wants an order action sent, and how we may ask. Each
// front end asks in its own way; what the answer must be is decided here.
struct ConfirmationRequest {
  bool yes = false;                // --yes: send without asking
  bool input_is_terminal = false;  // only a person at a terminal can answer
  bool live = false;               // a live account: the user types `word`
  std::string account_id;
  // What a live account's user types to send: the symbol, or the order id
  // of a cancel.
  std::string word;
  std::string word_name;  // "symbol", "order id"
};

// What to do before sending: send at once (--yes), refuse (nobody can
// answer), or ask.
enum class ConfirmationStep { Send, Refuse, Ask };
ConfirmationStep confirmation_step(const ConfirmationRequest& request);

// The question, without a line end: "Live account U1234567: type the symbol
// AAPL to send: " or "Send? [y/N] ".
std::string confirmation_question(const ConfirmationRequest& request);

// Whether the answer (one line) sends: the word on a live account, else "y"
// or "yes"; case and the blanks around it do not matter.
bool confirmation_accepts(const ConfirmationRequest& request, const std::string& answer);

// The line that says why the action was not sent, without its line end.
std::string refusal_line(const ConfirmationRequest& request);

}  // namespace quorvane
