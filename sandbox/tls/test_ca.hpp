#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "broker/result.hpp"

namespace quorvane::sandbox::tls {

// A certificate authority made for one sandbox run and the server
// certificate it signed for localhost, 127.0.0.1 and ::1. Clients trust the
// sandbox by trusting ca_pem (for example through SSL_CERT_FILE).
struct TestCertificates {
  std::string ca_pem;
  std::string server_certificate_pem;
  std::string server_key_pem;
};

// Fresh P-256 keys and certificates valid from an hour ago for 30 days.
Result<TestCertificates> make_test_certificates();

// A TLS server context that presents the server certificate.
Result<std::shared_ptr<boost::asio::ssl::context>> server_context(
    const TestCertificates& certificates);

}  // namespace quorvane::sandbox::tls
