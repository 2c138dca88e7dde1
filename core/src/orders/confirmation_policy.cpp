/*
 * Decides whether an order action may go out and what the user must answer first, without reading
 * or printing anything itself. A front end takes the step, shows the question when the step is
 * Ask, and passes the answer back to be judged.
 */
#include "orders/confirmation_policy.hpp"

#include <fmt/format.h>

#include "text/case_mapping.hpp"

namespace quorvane {

namespace {

std::string without_blanks_around(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  // For " y\r" both searches stop at index 1, so one character is kept.
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

ConfirmationStep confirmation_step(const ConfirmationRequest& request) {
  // `yes` is looked at first, so it skips the typed word on a live account too.
  if (request.yes) {
    return ConfirmationStep::Send;
  }
  return request.input_is_terminal ? ConfirmationStep::Ask : ConfirmationStep::Refuse;
}

std::string confirmation_question(const ConfirmationRequest& request) {
  if (request.live) {
    return fmt::format("Live account {}: type the {} {} to send: ", request.account_id,
                       request.word_name, request.word);
  }
  return "Send? [y/N] ";
}

bool confirmation_accepts(const ConfirmationRequest& request, const std::string& answer) {
  const std::string given = ascii_to_lower(without_blanks_around(answer));
  if (request.live) {
    // An empty word is never accepted; otherwise a bare Enter would send on a live account.
    return !request.word.empty() && given == ascii_to_lower(request.word);
  }
  return given == "y" || given == "yes";
}

std::string refusal_line(const ConfirmationRequest& request) {
  return request.input_is_terminal
             ? "Not sent."
             : "Not sent: standard input is not a terminal; add --yes to send without asking.";
}

}  // namespace quorvane
