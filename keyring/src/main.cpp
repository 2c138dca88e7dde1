// quorvane-keyring: the helper through which quorvane-cli reads and writes
// the Secret Service. It takes one request on standard input and writes one
// reply on standard output (see config/keyring_protocol.hpp); a request it
// cannot read is answered with an error, and its exit status is 0 whenever a
// reply was written.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "config/keyring_protocol.hpp"
#include "secret_service_access.hpp"

namespace {

using quorvane::BrokerError;

std::string read_request() {
  std::string request;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return request;
    }
    request.append(buffer, static_cast<std::size_t>(count));
  }
}

bool write_reply(const std::string& reply) {
  std::size_t written = 0;
  while (written < reply.size()) {
    const ssize_t count = ::write(STDOUT_FILENO, reply.data() + written, reply.size() - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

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
  return write_reply(quorvane::encode_fields(answer(read_request()))) ? 0 : 1;
}
