#pragma once
// The certificates every request trusts: the system CA store plus an extra
// PEM file. Parsing the system bundle costs far more than a loopback request,
// so the store is built once and shared by all requests until the extra
// file's name, size or modification time changes.
#include <openssl/x509_vfy.h>

#include <string>

namespace verdane::http {

// A reference to the store for `extraCaFile` (empty: the system store only),
// which the caller frees with X509_STORE_free; null when it cannot be made.
// A file that cannot be read adds nothing. Safe from any thread.
X509_STORE* sharedTrustStore(const std::string& extraCaFile);

}  // namespace verdane::http
