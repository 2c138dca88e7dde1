/*
 * Turns an error into the text shown to users: a prefix chosen by its kind, then the stored
 * message. The live account guard differs, since its message holds the account id and is set into
 * a longer sentence with the paper-money flag.
 */
#include "broker/broker_error.hpp"

#include <fmt/format.h>

namespace quorvane {

namespace {

// An absent flag prints as None, so unknown stays distinct from Some(false).
const char* optional_bool_debug(std::optional<bool> value) {
  if (!value) {
    return "None";
  }
  return *value ? "Some(true)" : "Some(false)";
}

}  // namespace

BrokerError BrokerError::live_account_guard(std::string account, std::optional<bool> paper_money) {
  return {Kind::LiveAccountGuard, std::move(account), paper_money};
}

std::string BrokerError::display() const {
  switch (kind_) {
    case Kind::Config:
      return "config error: " + message_;
    case Kind::Login:
      return "login failed: " + message_;
    case Kind::Http:
      return "HTTP error: " + message_;
    case Kind::WebSocket:
      return "WebSocket error: " + message_;
    case Kind::Json:
      return "JSON error: " + message_;
    case Kind::Io:
      return "IO error: " + message_;
    case Kind::LiveAccountGuard:
      return fmt::format(
          "live account guard: account {} is not a paper account (paperMoney={}). Set "
          "allow_live = true to trade on live accounts.",
          message_, optional_bool_debug(paper_money_));
  }
  return message_;
}

}  // namespace quorvane
