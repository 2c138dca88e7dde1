#include <windows.h>
// wincrypt.h needs the types of windows.h.
#include <openssl/x509.h>
#include <wincrypt.h>

#include "net/system_roots.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

Result<void> trust_system_roots(SSL_CTX* context) {
  // The current user's ROOT store also lists the machine's roots.
  HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) {
    return BrokerError::websocket(windows_error_text(::GetLastError()));
  }
  X509_STORE* trusted = SSL_CTX_get_cert_store(context);
  int imported = 0;
  const CERT_CONTEXT* certificate = nullptr;
  while ((certificate = ::CertEnumCertificatesInStore(store, certificate)) != nullptr) {
    const unsigned char* der = certificate->pbCertEncoded;
    X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded));
    if (x509 == nullptr) {
      continue;
    }
    // A certificate already in the store is no failure.
    if (X509_STORE_add_cert(trusted, x509) == 1) {
      ++imported;
    }
    X509_free(x509);
  }
  ::CertCloseStore(store, 0);
  if (imported == 0) {
    return BrokerError::websocket("the Windows root store holds no certificate");
  }
  return {};
}

}  // namespace quorvane
