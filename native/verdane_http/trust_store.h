#pragma once
// The certificates a request trusts: the system CA store plus an extra PEM
// file. Parsing the system bundle costs far more than a loopback request, so
// callers build the store once and share it (see ConnectionShare).
#include <openssl/x509_vfy.h>

#include <string>

namespace verdane::http {

// A new store for `extraCaFile` (empty: the system store only), which the
// caller frees with X509_STORE_free; null when it cannot be made. A file that
// cannot be read adds nothing.
X509_STORE* buildTrustStore(const std::string& extraCaFile);

}  // namespace verdane::http
