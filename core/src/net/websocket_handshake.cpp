/*
 * Prepares the client's side of the WebSocket upgrade: a random key, the request that carries it
 * and the accept value that the server's answer has to match. The same key must go into
 * build_upgrade_request and websocket_accept_for, or the two sides cannot agree.
 */
#include "net/websocket_handshake.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>

#include "net/secure_random.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string base64(const unsigned char* data, std::size_t size) {
  // Four characters for every three bytes, rounded up: 16 bytes give 24. EVP_EncodeBlock also
  // writes a closing NUL, which falls on the string's own terminator.
  std::string encoded(4 * ((size + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), data,
                                      static_cast<int>(size));
  encoded.resize(static_cast<std::size_t>(written));
  return encoded;
}

}  // namespace

std::string make_websocket_key() {
  const auto bytes = secure_random_bytes<16>();
  return base64(bytes.data(), bytes.size());
}

std::string websocket_accept_for(std::string_view key) {
  const std::string input = std::string(key) + std::string(kAcceptGuid);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &digest_size, EVP_sha1(), nullptr);
  return base64(digest.data(), digest_size);
}

Result<std::string> build_upgrade_request(const std::string& target, const HeaderList& headers,
                                          const std::string& key) {
  // A space would split the request line, so it is refused separately.
  if (!is_sendable_header("Host", target) || target.find(' ') != std::string::npos) {
    return BrokerError::websocket(fmt::format("invalid request target: {}", target));
  }
  std::string request = fmt::format("GET {} HTTP/1.1\r\n", target);
  // Only the key is added below; Host, Upgrade and the like have to be in the list.
  for (const auto& [name, value] : headers) {
    if (!is_sendable_header(name, value)) {
      return BrokerError::websocket(fmt::format("invalid value for header {}", name));
    }
    request += fmt::format("{}: {}\r\n", name, value);
  }
  request += fmt::format("Sec-WebSocket-Key: {}\r\n\r\n", key);
  return request;
}

}  // namespace quorvane
