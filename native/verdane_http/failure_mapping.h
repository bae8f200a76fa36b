#pragma once
// Maps a libcurl result onto the error code and secure-failure flags that the
// exports report (the table is in verdane_http.h).
#include <curl/curl.h>

#include <cstdint>

namespace verdane::http {

struct MappedFailure {
    uint32_t code = 0;
    uint32_t secureFlags = 0;
};

// `verifyResult` is CURLINFO_SSL_VERIFYRESULT (the OpenSSL verify result).
MappedFailure mapCurlFailure(CURLcode result, long verifyResult);

// The flags for an OpenSSL verify result of a failed certificate check.
uint32_t secureFlagsForVerifyResult(long verifyResult);

}  // namespace verdane::http
