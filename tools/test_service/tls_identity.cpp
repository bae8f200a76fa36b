#include "tls_identity.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace verdane::test_service {
namespace {

[[noreturn]] void fail(const std::string& step) {
    char reason[256] = {};
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    throw std::runtime_error(step + ": " + reason);
}

void check(bool ok, const char* step) {
    if (!ok) {
        fail(step);
    }
}

KeyPointer newKey() {
    KeyPointer key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

void setRandomSerial(X509* certificate) {
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    // 63 bits leave the top bit of eight bytes clear, so the serial is encoded as a positive
    // number without a padding byte. Being random, it tells apart certificates from different
    // runs, whose authorities share one name.
    check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "BN_rand");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr, "serial number");
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Gives the value parser both certificates: "hash" is computed from the subject's key, and
    // "keyid" is read from the issuer.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "X509V3_EXT_conf_nid");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so the original is freed here, before check can throw.
    X509_EXTENSION_free(extension);
    check(added, "X509_add_ext");
}

// A null issuer makes the certificate name itself as issuer. The result is still unsigned; the
// caller adds extensions and signs it.
CertificatePointer newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer) {
    CertificatePointer certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    X509* cert = certificate.get();
    // Versions count from zero, so 2 means X.509 v3, the one that allows extensions.
    check(X509_set_version(cert, 2) == 1, "X509_set_version");
    setRandomSerial(cert);
    // An hour of slack against clock differences; the identity lives as long as one run.
    check(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600) != nullptr, "notAfter");
    check(X509_set_pubkey(cert, key) == 1, "X509_set_pubkey");
    X509_NAME* name = X509_get_subject_name(cert);
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Verdane test service"), -1, -1, 0) == 1,
          "subject O");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                     -1, 0) == 1,
          "subject CN");
    check(X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");
    return certificate;
}

void writePem(const std::filesystem::path& file, X509* certificate) {
    std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "w"), std::fclose);
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    check(PEM_write_X509(out.get(), certificate) == 1, "PEM_write_X509");
}

}  // namespace

TlsIdentity TlsIdentity::create() {
    TlsIdentity identity;
    identity.caKey = newKey();
    identity.caCertificate = newCertificate(identity.caKey.get(), "Verdane test CA", nullptr);
    X509* ca = identity.caCertificate.get();
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Has to be in place before the leaf's authority key identifier is made below, as
    // "keyid:always" fails without it.
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    check(X509_sign(ca, identity.caKey.get(), EVP_sha256()) > 0, "sign CA");

    identity.serverKey = newKey();
    identity.serverCertificate = newCertificate(identity.serverKey.get(), "127.0.0.1", ca);
    X509* leaf = identity.serverCertificate.get();
    addExtension(leaf, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(leaf, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(leaf, ca, NID_ext_key_usage, "serverAuth");
    // Clients compare the host they connect to with these entries; an address needs an IP entry,
    // as a DNS entry does not match it.
    addExtension(leaf, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(leaf, ca, NID_subject_key_identifier, "hash");
    addExtension(leaf, ca, NID_authority_key_identifier, "keyid:always");
    check(X509_sign(leaf, identity.caKey.get(), EVP_sha256()) > 0, "sign server certificate");
    return identity;
}

void TlsIdentity::writeCertificates(const std::filesystem::path& directory) const {
    std::filesystem::create_directories(directory);
    // Written under another name first, so that a reader never sees half a file.
    const auto partial = directory / "ca.pem.partial";
    writePem(partial, caCertificate.get());
    // Both names lie in one directory, so the rename stays within one file system and replaces an
    // older ca.pem in a single step.
    std::filesystem::rename(partial, directory / "ca.pem");
}

}  // namespace verdane::test_service
