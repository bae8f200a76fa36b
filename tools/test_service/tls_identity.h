#pragma once
// The service's TLS identity, made fresh at every start: a throw-away CA and a
// leaf certificate for 127.0.0.1 and localhost signed by it. Clients trust the
// CA through the file written by writeCertificates; the private keys never leave memory.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>

namespace verdane::test_service {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePointer = std::unique_ptr<X509, CertificateDeleter>;

struct TlsIdentity {
    KeyPointer caKey;
    CertificatePointer caCertificate;
    KeyPointer serverKey;
    CertificatePointer serverCertificate;

    // Throws std::runtime_error with OpenSSL's reason when a step fails.
    static TlsIdentity create();
    // Writes ca.pem, the CA certificate to trust, into `directory`.
    void writeCertificates(const std::filesystem::path& directory) const;
};

}  // namespace verdane::test_service
