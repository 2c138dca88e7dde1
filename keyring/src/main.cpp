// quorvane-keyring: the helper through which quorvane-cli reads and writes
// the Secret Service. It takes one request on standard input and writes one
// reply on standard output (see config/keyring_protocol.hpp); a request it
// cannot read is answered with an error, and its exit status is 0 whenever a
// reply was written.
#include <unistd.h>

#include <string>
#include <vector>

#include "config/file_descriptor.hpp"
#include "config/keyring_protocol.hpp"
#include "secret_service_access.hpp"

namespace {

using quorvane::BrokerError;

std::vector<std::string> error_reply(const BrokerError& error) {
  return {"error", error.message()};
}

std::vector<std::string> answer(const std::string& text) {
  const auto request = quorvane::decode_fields(text);
  if (request && request->size() == 3 && (*request)[0] == "get") {
    auto secret = quorvane::look_up_secret((*request)[1], (*request)[2]);
    return secret ? std::vector<std::string>{"ok", std::move(*secret)}
                  : error_reply(secret.error());
  }
  if (request && request->size() == 4 && (*request)[0] == "set") {
    const auto stored = quorvane::store_secret((*request)[1], (*request)[2], (*request)[3]);
    return stored ? std::vector<std::string>{"ok"} : error_reply(stored.error());
  }
  return error_reply(BrokerError::config("Unreadable request to the keyring helper"));
}

}  // namespace

int main() {
  const std::string reply = quorvane::encode_fields(answer(quorvane::read_to_end(STDIN_FILENO)));
  return quorvane::write_all(STDOUT_FILENO, reply) ? 0 : 1;
}
