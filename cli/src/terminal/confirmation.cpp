/*
 * Carries out the step the confirmation policy chose: send, refuse, or ask and judge the one line
 * read.
 */
#include "terminal/confirmation.hpp"

#include <string>

namespace quorvane {

bool confirm_sending(const ConfirmationRequest& request, std::istream& in, std::ostream& err) {
  switch (confirmation_step(request)) {
    case ConfirmationStep::Send:
      return true;
    case ConfirmationStep::Refuse:
      err << refusal_line(request) << '\n';
      return false;
    case ConfirmationStep::Ask:
      break;
  }
  err << confirmation_question(request);
  // The question has to be visible before getline blocks, even if err is buffered.
  err.flush();
  std::string answer;
  if (std::getline(in, answer) && confirmation_accepts(request, answer)) {
    return true;
  }
  err << refusal_line(request) << '\n';
  return false;
}

}  // namespace quorvane
