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
    auto reply = exchange({"set", service, user, secret});
    if (!reply) {
      return std::move(reply).error();
    }
    return {};
  }

  Result<std::string> get_secret(const std::string& service, const std::string& user) override {
    auto reply = exchange({"get", service, user});
    if (!reply) {
      return std::move(reply).error();
    }
    if (reply->size() != 1) {
      return unreadable_reply();
    }
    return std::move(reply->front());
  }

 private:
  // The fields after "ok", or the helper's own error message.
  Result<std::vector<std::string>> exchange(const std::vector<std::string>& request) {
    if (!helper_.is_absolute()) {
      return BrokerError::config(
          fmt::format("Cannot find {} beside this program", kKeyringHelperName));
    }
    auto output = run_helper_program(helper_, encode_fields(request));
    if (!output) {
      return std::move(output).error();
    }
    auto reply = decode_fields(*output);
    if (!reply || reply->empty()) {
      return unreadable_reply();
    }
    if (reply->front() == "error" && reply->size() == 2) {
      return BrokerError::config((*reply)[1]);
    }
    if (reply->front() != "ok") {
      return unreadable_reply();
    }
    reply->erase(reply->begin());
    return std::move(*reply);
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
