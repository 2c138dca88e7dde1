/*
 * Builds a throwaway certificate authority and a server certificate in memory, then a TLS server
 * context from them. make_test_certificates creates both keys, signs the CA with its own key and
 * the server certificate with the CA's, and returns PEM text. server_context loads only the
 * server's certificate and key from that text. Keys, certificates and BIOs sit in unique_ptrs, so
 * early returns free them.
 */
#include "tls/test_ca.hpp"

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/buffer.hpp>
#include <boost/system/system_error.hpp>

namespace quorvane::sandbox::tls {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePtr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr long kValidBeforeSeconds = 3600;
// Counted from now, like the offset above, so the whole span is 2,592,000 + 3,600 = 2,595,600
// seconds.
constexpr long kValidForSeconds = 30L * 24 * 3600;

// The value uses OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag.
struct Extension {
  int nid;
  const char* value;
};

// The context supplies both certificates to the parser: "hash" is computed from the subject's
// public key, while "keyid" is taken from the issuer.
bool add_extension(X509* certificate, X509* issuer, const Extension& extension) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, extension.nid, extension.value);
  if (!made) {
    return false;
  }
  // X509_add_ext stores a copy, so the original is freed on success and failure alike. Position -1
  // appends.
  bool added = X509_add_ext(certificate, made, -1) == 1;
  X509_EXTENSION_free(made);
  return added;
}

// At most 127 bits fit in 16 bytes with the sign bit clear, so the serial is never negative. The
// number is written into the serial field the certificate already owns.
bool set_random_serial(X509* certificate) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
  return serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

// A certificate for the key, signed by the issuer (itself when issuer is null).
CertificatePtr make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer,
                                EVP_PKEY* issuer_key, std::initializer_list<Extension> extensions) {
  CertificatePtr certificate(X509_new(), X509_free);
  if (!certificate) {
    return certificate;
  }
  X509* made = certificate.get();
  X509_NAME* subject = X509_get_subject_name(made);
  // Version 2 is the encoding of X.509 v3, which extensions require. The chain stops at the first
  // failure. The issuer name comes last because a self-signed certificate copies it from the
  // subject filled in just before.
  bool ok = X509_set_version(made, 2) == 1 && set_random_serial(made) &&
            X509_gmtime_adj(X509_getm_notBefore(made), -kValidBeforeSeconds) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(made), kValidForSeconds) != nullptr &&
            X509_set_pubkey(made, key) == 1 &&
            X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("Quorvane Sandbox"),
                                       -1, -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                       0) == 1 &&
            X509_set_issuer_name(made, issuer ? X509_get_subject_name(issuer) : subject) == 1;
  // Order matters for a self-signed certificate: its authority key id is read from its own subject
  // key id, so that extension must come earlier in the list.
  for (const auto& extension : extensions) {
    ok = ok && add_extension(made, issuer ? issuer : made, extension);
  }
  // The signature covers everything set above, so it must be the last step. X509_sign returns the
  // signature's size, or 0 on failure.
  ok = ok && X509_sign(made, issuer_key, EVP_sha256()) > 0;
  if (!ok) {
    certificate.reset();
  }
  return certificate;
}

// The callable must return 1 on success, as the PEM writers do. An empty string reports failure,
// which make_test_certificates tests for.
template <typename Write>
std::string to_pem(Write write) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || write(bio.get()) != 1) {
    return {};
  }
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // The buffer belongs to the BIO and has no terminating null, so it is copied by length before
  // the BIO goes away.
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// The CA's private key is left out of the result and freed on return, so nothing more can be
// signed with it afterwards.
Result<TestCertificates> make_test_certificates() {
  KeyPtr ca_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  KeyPtr server_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!ca_key || !server_key) {
    return BrokerError::io("cannot make TLS keys");
  }
  // A null issuer makes this one self-signed. With pathlen:0 it may sign end certificates but no
  // further CAs.
  auto ca = make_certificate(ca_key.get(), "Quorvane Sandbox Test CA", nullptr, ca_key.get(),
                             {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                              {NID_key_usage, "critical,keyCertSign,cRLSign"},
                              {NID_subject_key_identifier, "hash"},
                              {NID_authority_key_identifier, "keyid:always"}});
  if (!ca) {
    return BrokerError::io("cannot make the test CA certificate");
  }
  // Clients match the host against the alternative names, and an IP address needs an IP entry.
  // "IP:::1" is the prefix "IP:" followed by the address ::1.
  auto server = make_certificate(server_key.get(), "localhost", ca.get(), ca_key.get(),
                                 {{NID_basic_constraints, "critical,CA:FALSE"},
                                  {NID_key_usage, "critical,digitalSignature"},
                                  {NID_ext_key_usage, "serverAuth"},
                                  {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                                  {NID_subject_key_identifier, "hash"},
                                  {NID_authority_key_identifier, "keyid:always"}});
  if (!server) {
    return BrokerError::io("cannot make the server certificate");
  }
  TestCertificates certificates;
  certificates.ca_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
  certificates.server_certificate_pem =
      to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
  certificates.server_key_pem = to_pem([&](BIO* bio) {
    // The null cipher writes the key unencrypted, so server_context needs no passphrase.
    return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  if (certificates.ca_pem.empty() || certificates.server_certificate_pem.empty() ||
      certificates.server_key_pem.empty()) {
    return BrokerError::io("cannot write the test certificates");
  }
  return certificates;
}

Result<std::shared_ptr<boost::asio::ssl::context>> server_context(
    const TestCertificates& certificates) {
  namespace ssl = boost::asio::ssl;
  try {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
    context->use_certificate_chain(boost::asio::buffer(certificates.server_certificate_pem));
    // Loaded after the certificate, so OpenSSL can check that the two belong together.
    context->use_private_key(boost::asio::buffer(certificates.server_key_pem), ssl::context::pem);
    return context;
  } catch (const boost::system::system_error& error) {
    return BrokerError::io(fmt::format("cannot set up TLS: {}", error.what()));
  }
}

}  // namespace quorvane::sandbox::tls
