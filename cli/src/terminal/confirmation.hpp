#pragma once

#include <istream>
#include <ostream>

#include "orders/confirmation_policy.hpp"

namespace quorvane {

// True when the action may be sent. Otherwise it has already said why on
// `err` ("Not sent." after a refusal, or that standard input is no terminal).
// The question goes to `err` and the answer, one line, comes from `in`; EOF
// reads as an empty answer, which refuses.
bool confirm_sending(const ConfirmationRequest& request, std::istream& in, std::ostream& err);

}  // namespace quorvane
