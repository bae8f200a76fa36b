/*
 * Turns the two results of a finished transfer, libcurl's code and OpenSSL's verify result, into
 * one error code plus flags that say what was wrong with the certificate. mapCurlFailure() picks
 * the code and asks secureFlagsForVerifyResult() for flags just when libcurl reports a failed peer
 * check. Both are plain switches without state, so they can be called from several threads at
 * once.
 */
#include "failure_mapping.h"

#include "verdane_http.h"

#include <openssl/x509_vfy.h>

namespace verdane::http {

// Meant for a check that has already failed: X509_V_OK is no success here but yields the host-name
// flag.
uint32_t secureFlagsForVerifyResult(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            // A chain that verified fails only libcurl's own host-name check.
            return VERDANE_HTTP_SECURE_CERT_CN_INVALID;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_CERT_UNTRUSTED:
            return VERDANE_HTTP_SECURE_INVALID_CA;
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            return VERDANE_HTTP_SECURE_CERT_DATE_INVALID;
        case X509_V_ERR_CERT_REVOKED:
            return VERDANE_HTTP_SECURE_CERT_REVOKED;
        case X509_V_ERR_INVALID_PURPOSE:
            return VERDANE_HTTP_SECURE_CERT_WRONG_USAGE;
        default:
            return VERDANE_HTTP_SECURE_INVALID_CERT;
    }
}

// For example, CURLE_PEER_FAILED_VERIFICATION with X509_V_ERR_CERT_HAS_EXPIRED gives
// SECURE_FAILURE and the date flag, while CURLE_OPERATION_TIMEDOUT with the same verify result
// gives TIMEOUT and no flags.
MappedFailure mapCurlFailure(CURLcode result, long verifyResult) {
    switch (result) {
        case CURLE_OK:
            return {};
        case CURLE_OUT_OF_MEMORY:
            return {VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY, 0};
        case CURLE_OPERATION_TIMEDOUT:
            return {VERDANE_HTTP_ERROR_TIMEOUT, 0};
        case CURLE_URL_MALFORMAT:
            return {VERDANE_HTTP_ERROR_INVALID_URL, 0};
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {VERDANE_HTTP_ERROR_UNRECOGNIZED_SCHEME, 0};
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {VERDANE_HTTP_ERROR_NAME_NOT_RESOLVED, 0};
        case CURLE_COULDNT_CONNECT:
            return {VERDANE_HTTP_ERROR_CANNOT_CONNECT, 0};
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_PROXY:
            return {VERDANE_HTTP_ERROR_CONNECTION_ERROR, 0};
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
            return {VERDANE_HTTP_ERROR_INVALID_SERVER_RESPONSE, 0};
        case CURLE_PEER_FAILED_VERIFICATION:
            return {VERDANE_HTTP_ERROR_SECURE_FAILURE, secureFlagsForVerifyResult(verifyResult)};
        // These are not verdicts on the server's certificate, so the verify result is ignored.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return {VERDANE_HTTP_ERROR_SECURE_FAILURE, VERDANE_HTTP_SECURE_CHANNEL_ERROR};
        // A transfer stopped by one of Request's callbacks ends here too; Request then reports the
        // cancel or the code it recorded earlier instead of this one.
        default:
            return {VERDANE_HTTP_ERROR_GEN_FAILURE, 0};
    }
}

}  // namespace verdane::http
