#pragma once

#include <optional>
#include <string>

namespace quorvane {

// The error value of every broker operation, of connect and of configuration
// loading. Its display text is shown verbatim behind the front end's prefixes.
class BrokerError {
 public:
  enum class Kind { Config, Login, Http, WebSocket, Json, Io, LiveAccountGuard };

  static BrokerError config(std::string message) { return {Kind::Config, std::move(message)}; }
  static BrokerError login(std::string message) { return {Kind::Login, std::move(message)}; }
  static BrokerError http(std::string message) { return {Kind::Http, std::move(message)}; }
  // An Http error of a request that went out whole but got no answer (a
  // reset, silence): the broker may have acted on it.
  static BrokerError http_unanswered(std::string message) {
    BrokerError error{Kind::Http, std::move(message)};
    error.unanswered_ = true;
    return error;
  }
  static BrokerError websocket(std::string message) {
    return {Kind::WebSocket, std::move(message)};
  }
  static BrokerError json(std::string message) { return {Kind::Json, std::move(message)}; }
  static BrokerError io(std::string message) { return {Kind::Io, std::move(message)}; }
  static BrokerError live_account_guard(std::string account, std::optional<bool> paper_money);

  Kind kind() const { return kind_; }
  // The payload text; for the live-account guard, the account id.
  const std::string& message() const { return message_; }
  std::optional<bool> paper_money() const { return paper_money_; }
  bool unanswered() const { return unanswered_; }

  // "config error: …", "login failed: …" and so on.
  std::string display() const;

  friend bool operator==(const BrokerError&, const BrokerError&) = default;

 private:
  BrokerError(Kind kind, std::string message, std::optional<bool> paper_money = std::nullopt)
      : kind_(kind), message_(std::move(message)), paper_money_(paper_money) {}

  Kind kind_;
  std::string message_;
  std::optional<bool> paper_money_;
  bool unanswered_ = false;
};

}  // namespace quorvane
