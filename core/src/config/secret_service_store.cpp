#include "config/secret_service_store.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>
#include <vector>

#include "config/helper_program.hpp"
#include "config/keyring_protocol.hpp"

namespace quorvane {

namespace {

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::filesystem::path helper) : helper_(std::move(helper)) {}

  Result<void> set_secret(const std::string& service, const std::string& user,
                          const std::string& secret) override {
    auto reply = single_answer({"set", service, user, secret});
    if (!reply) {
      return std::move(reply).error();
    }
    if (!reply->empty()) {
      return unreadable_reply();
    }
    return {};
  }

  Result<bool> has_secret(const std::string& service, const std::string& user) override {
    auto reply = single_answer({"has", service, user});
    if (!reply) {
      return std::move(reply).error();
    }
    if (*reply != std::vector<std::string>{std::string(kEntryExists)} &&
        *reply != std::vector<std::string>{std::string(kEntryMissing)}) {
      return unreadable_reply();
    }
    return reply->front() == kEntryExists;
  }

  Result<void> remove_secret(const std::string& service, const std::string& user) override {
    auto reply = single_answer({"remove", service, user});
    if (!reply) {
      return std::move(reply).error();
    }
    if (!reply->empty()) {
      return unreadable_reply();
    }
    return {};
  }

  Result<std::string> get_secret(const std::string& service, const std::string& user) override {
    return std::move(get_secrets(service, {user}).front());
  }

  // One run of the helper answers every user.
  std::vector<Result<std::string>> get_secrets(const std::string& service,
                                               const std::vector<std::string>& users) override {
    std::vector<std::string> request = {"get", service};
    request.insert(request.end(), users.begin(), users.end());
    auto reply = exchange(request);
    if (!reply) {
      return {std::move(reply).error()};
    }
    std::vector<Result<std::string>> secrets;
    for (std::size_t at = 0; at + 1 < reply->size() && secrets.size() < users.size(); at += 2) {
      if ((*reply)[at] == kAnswerOk) {
        secrets.emplace_back(std::move((*reply)[at + 1]));
        continue;
      }
      auto failure = failure_answer(*reply, at);
      if (!failure || at + 2 != reply->size()) {
        return {unreadable_reply()};
      }
      secrets.emplace_back(std::move(*failure));
      return secrets;
    }
    if (secrets.size() != users.size() || reply->size() != 2 * users.size()) {
      return {unreadable_reply()};
    }
    return secrets;
  }

 private:
  // The helper's reply fields, or why there are none: an Io error when the
  // helper cannot be started, a Config error when it failed.
  Result<std::vector<std::string>> exchange(const std::vector<std::string>& request) {
    if (!helper_.is_absolute()) {
      return BrokerError::io(fmt::format("Cannot find {} beside this program", kKeyringHelperName));
    }
    auto output = run_helper_program(helper_, encode_fields(request));
    if (!output) {
      return std::move(output).error();
    }
    auto reply = decode_fields(*output);
    if (!reply || reply->empty()) {
      return unreadable_reply();
    }
    return std::move(*reply);
  }

  // The fields after "ok" of a request answered once, or the failure that
  // the answer (or the exchange) gave.
  Result<std::vector<std::string>> single_answer(const std::vector<std::string>& request) {
    auto reply = exchange(request);
    if (!reply) {
      return std::move(reply).error();
    }
    if (reply->front() == kAnswerOk) {
      return std::vector<std::string>(reply->begin() + 1, reply->end());
    }
    auto failure = failure_answer(*reply, 0);
    if (!failure || reply->size() != 2) {
      return unreadable_reply();
    }
    return std::move(*failure);
  }

  // The failure answer at `at` of the reply: "error" as a Config error,
  // "unreachable" as an Io error; nothing when it is neither.
  static std::optional<BrokerError> failure_answer(const std::vector<std::string>& reply,
                                                   std::size_t at) {
    if (at + 1 >= reply.size()) {
      return std::nullopt;
    }
    if (reply[at] == kAnswerError) {
      return BrokerError::config(reply[at + 1]);
    }
    if (reply[at] == kAnswerUnreachable) {
      return BrokerError::io(reply[at + 1]);
    }
    return std::nullopt;
  }

  BrokerError unreadable_reply() const {
    return BrokerError::config(fmt::format("{} gave an unreadable reply", helper_.string()));
  }

  std::filesystem::path helper_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store(std::filesystem::path helper) {
  return std::make_unique<SecretServiceStore>(std::move(helper));
}

namespace {

// The helper sits beside this program in a build tree and under
// <prefix>/libexec/quorvane when installed; it is never looked up on PATH.
// With neither there, the path beside this program names what is missing.
std::filesystem::path find_keyring_helper(const std::filesystem::path& program) {
  const std::filesystem::path beside = program.parent_path() / kKeyringHelperName;
  const std::filesystem::path installed =
      (program.parent_path() / ".." / "libexec" / "quorvane" / kKeyringHelperName)
          .lexically_normal();
  std::error_code error;
  if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) {
    return installed;
  }
  return beside;
}

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return make_secret_service_store(error ? std::filesystem::path() : find_keyring_helper(self));
}

}  // namespace quorvane
