#include "terminal/confirmation.hpp"

#include <fmt/format.h>

#include "text/case_mapping.hpp"

namespace quorvane {

namespace {

// A line from the user, without the blanks around it; EOF reads as an empty answer,
// which refuses.
std::string answer_line(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) {
    return {};
  }
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool accepted(const ConfirmationRequest& request, const std::string& answer) {
  const std::string given = ascii_to_lower(answer);
  if (request.live) {
    return !request.word.empty() && given == ascii_to_lower(request.word);
  }
  return given == "y" || given == "yes";
}

}  // namespace

std::string refusal_line(const ConfirmationRequest& request) {
  return request.input_is_terminal
             ? "Not sent."
             : "Not sent: standard input is not a terminal; add --yes to send without asking.";
}

bool confirm_sending(const ConfirmationRequest& request, std::istream& in, std::ostream& err) {
  if (request.yes) {
    return true;
  }
  if (!request.input_is_terminal) {
    err << refusal_line(request) << '\n';
    return false;
  }
  if (request.live) {
    err << fmt::format("Live account {}: type the {} {} to send: ", request.account_id,
                       request.word_name, request.word);
  } else {
    err << "Send? [y/N] ";
  }
  err.flush();
  if (accepted(request, answer_line(in))) {
    return true;
  }
  err << refusal_line(request) << '\n';
  return false;
}

}  // namespace quorvane
