// quorvane-keyring: the helper through which quorvane-cli reads and writes
// the Secret Service. It takes one request on standard input and writes one
// reply on standard output (see config/keyring_protocol.hpp); a request it
// cannot read is answered with an error, and its exit status is 0 whenever a
// reply was written.
#include <unistd.h>

#include <string>
#include <vector>

#include "config/credential_store.hpp"
#include "config/file_descriptor.hpp"
#include "config/keyring_protocol.hpp"
#include "secret_service_access.hpp"

namespace {

using quorvane::BrokerError;

void add_failure(std::vector<std::string>& reply, const BrokerError& error) {
  reply.emplace_back(quorvane::store_unreachable(error) ? quorvane::kAnswerUnreachable
                                                        : quorvane::kAnswerError);
  reply.push_back(error.message());
}

void add_outcome(std::vector<std::string>& reply, const quorvane::Result<void>& outcome) {
  if (outcome) {
    reply.emplace_back(quorvane::kAnswerOk);
  } else {
    add_failure(reply, outcome.error());
  }
}

// One answer per user, ending at the first failure: the caller asks for the
// user name before the password and wants nothing after a failure.
std::vector<std::string> look_up(const std::vector<std::string>& request) {
  std::vector<std::string> reply;
  const std::vector<std::string> users(request.begin() + 2, request.end());
  for (auto& secret : quorvane::look_up_secrets(request[1], users)) {
    if (!secret) {
      add_failure(reply, secret.error());
      break;
    }
    reply.emplace_back(quorvane::kAnswerOk);
    reply.push_back(std::move(*secret));
  }
  return reply;
}

std::vector<std::string> answer(const std::string& text) {
  const auto request = quorvane::decode_fields(text);
  if (request && request->size() >= 3 && (*request)[0] == "get") {
    return look_up(*request);
  }
  std::vector<std::string> reply;
  if (request && request->size() == 4 && (*request)[0] == "set") {
    add_outcome(reply, quorvane::store_secret((*request)[1], (*request)[2], (*request)[3]));
    return reply;
  }
  if (request && request->size() == 3 && (*request)[0] == "has") {
    const auto exists = quorvane::secret_exists((*request)[1], (*request)[2]);
    if (exists) {
      reply.emplace_back(quorvane::kAnswerOk);
      reply.emplace_back(*exists ? quorvane::kEntryExists : quorvane::kEntryMissing);
    } else {
      add_failure(reply, exists.error());
    }
    return reply;
  }
  if (request && request->size() == 3 && (*request)[0] == "remove") {
    add_outcome(reply, quorvane::remove_secret((*request)[1], (*request)[2]));
    return reply;
  }
  add_failure(reply, BrokerError::config("Unreadable request to the keyring helper"));
  return reply;
}

}  // namespace

int main() {
  const std::string reply = quorvane::encode_fields(answer(quorvane::read_to_end(STDIN_FILENO)));
  return quorvane::write_all(STDOUT_FILENO, reply) ? 0 : 1;
}
