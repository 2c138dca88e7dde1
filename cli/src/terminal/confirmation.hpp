#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace quorvane {

// Whether the user wants an order action sent, and how we may ask.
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

// True when the action may be sent. Otherwise it has already said why on
// `err` ("Not sent." after a refusal, or that standard input is no terminal).
// The question goes to `err` and the answer, one line, comes from `in`.
bool confirm_sending(const ConfirmationRequest& request, std::istream& in, std::ostream& err);

// The line that says why the action was not sent, without its line end.
std::string refusal_line(const ConfirmationRequest& request);

}  // namespace quorvane
