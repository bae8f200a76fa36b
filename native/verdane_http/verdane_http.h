#pragma once
/*
 * verdane_http: blocking, cancellable HTTPS requests behind twelve C exports.
 *
 * Each request lives in a process-wide registry under a 64-bit id (from 1,
 * never reused). The network steps (send, write, receive, read) block their
 * caller until the step completes, fails, times out or is cancelled; the
 * caller is one thread per request, while verdane_http_cancel may come from
 * any thread at any time and wakes a blocked step at once. Strings are
 * NUL-terminated UTF-16. After a failed step verdane_http_error gives the
 * first error recorded for the request and verdane_http_secure_flags the
 * certificate-failure flags.
 *
 * Calling order: create, send, write until the declared length is reached,
 * receive, status and headers, read until it returns 0, release (always last).
 *
 * Inside: libcurl (one multi handle per request, driven by the thread that
 * calls its steps).
 * HTTPS only, HTTP/1.1, TLS 1.2 or newer with certificate and host-name
 * verification always on, no cookies, no redirects, no authentication.
 * Trusted: the system CA store, plus the PEM file named by the environment
 * variable VERDANE_CA_BUNDLE when it is set (read at each create). The
 * certificates are parsed once and shared by later requests until that
 * file's name, size or modification time changes.
 * Proxies: like the automatic proxy of the platform, the standard environment
 * settings (https_proxy, all_proxy, no_proxy and their upper-case forms) are
 * honoured; loopback hosts (localhost, 127.0.0.0/8, ::1) are always reached
 * directly. The origin's certificate is verified through a proxy tunnel too.
 * The raw header text is the final response's status line and header lines,
 * each ended by CR LF, and the closing empty line (1xx answers and trailers
 * are left out); it is decoded as UTF-8, a byte that is not part of valid
 * UTF-8 standing for the Latin-1 character of the same value.
 *
 * Error codes (verdane_http_error) and what records them:
 *
 *   code   name                               recorded when
 *   6      ERROR_INVALID_HANDLE               (returned, not recorded) unknown id
 *   8      ERROR_NOT_ENOUGH_MEMORY            out of memory (CURLE_OUT_OF_MEMORY, failed allocation)
 *   13     ERROR_INVALID_DATA                 the raw response headers exceed 262144 bytes
 *   31     ERROR_GEN_FAILURE                  a libcurl failure with no closer match below
 *   87     ERROR_INVALID_PARAMETER            write/read size out of range, receive before the
 *                                             declared body is written, a method that is not an
 *                                             HTTP token
 *   12002  ERROR_WINHTTP_TIMEOUT              a step's wait ran out; CURLE_OPERATION_TIMEDOUT
 *   12005  ERROR_WINHTTP_INVALID_URL          the URL cannot be parsed; CURLE_URL_MALFORMAT
 *   12006  ERROR_WINHTTP_UNRECOGNIZED_SCHEME  not https, or user name/password in the URL;
 *                                             CURLE_UNSUPPORTED_PROTOCOL
 *   12007  ERROR_WINHTTP_NAME_NOT_RESOLVED    CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_RESOLVE_PROXY
 *   12017  ERROR_WINHTTP_OPERATION_CANCELLED  cancelled or released
 *   12019  ERROR_WINHTTP_INCORRECT_HANDLE_STATE a step out of the calling order
 *   12029  ERROR_WINHTTP_CANNOT_CONNECT       CURLE_COULDNT_CONNECT (refused, unreachable)
 *   12030  ERROR_WINHTTP_CONNECTION_ERROR     CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_GOT_NOTHING,
 *                                             CURLE_PARTIAL_FILE, CURLE_PROXY, the connection ended
 *                                             before the step could complete
 *   12152  ERROR_WINHTTP_INVALID_SERVER_RESPONSE CURLE_WEIRD_SERVER_REPLY,
 *                                             CURLE_BAD_CONTENT_ENCODING, CURLE_HTTP2, CURLE_HTTP3
 *   12175  ERROR_WINHTTP_SECURE_FAILURE       CURLE_PEER_FAILED_VERIFICATION (flags below),
 *                                             CURLE_SSL_CONNECT_ERROR, CURLE_SSL_CACERT_BADFILE,
 *                                             CURLE_SSL_SHUTDOWN_FAILED, CURLE_USE_SSL_FAILED
 *                                             (flag 0x80000000)
 *
 * Secure-failure flags (verdane_http_secure_flags), from the OpenSSL verify result:
 *
 *   0x00000004  CERT_REVOKED            X509_V_ERR_CERT_REVOKED (23)
 *   0x00000008  INVALID_CA              2, 18, 19, 20, 21, 24, 27 (missing or untrusted issuer,
 *                                       self-signed)
 *   0x00000010  CERT_CN_INVALID         62, 64 (host or address mismatch), and a verification
 *                                       failure whose chain verified (libcurl's own name check)
 *   0x00000020  CERT_DATE_INVALID       9, 10, 13, 14 (not yet valid, expired, bad dates)
 *   0x00000040  CERT_WRONG_USAGE        26 (invalid purpose)
 *   0x00000002  INVALID_CERT            any other verify result
 *   0x80000000  SECURITY_CHANNEL_ERROR  the handshake failed before a certificate was judged
 */
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(VERDANE_HTTP_BUILDING)
#define VERDANE_HTTP_EXPORT __attribute__((visibility("default")))
#else
#define VERDANE_HTTP_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VERDANE_HTTP_ERROR_INVALID_HANDLE = 6,
    VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY = 8,
    VERDANE_HTTP_ERROR_INVALID_DATA = 13,
    VERDANE_HTTP_ERROR_GEN_FAILURE = 31,
    VERDANE_HTTP_ERROR_INVALID_PARAMETER = 87,
    VERDANE_HTTP_ERROR_TIMEOUT = 12002,
    VERDANE_HTTP_ERROR_INVALID_URL = 12005,
    VERDANE_HTTP_ERROR_UNRECOGNIZED_SCHEME = 12006,
    VERDANE_HTTP_ERROR_NAME_NOT_RESOLVED = 12007,
    VERDANE_HTTP_ERROR_OPERATION_CANCELLED = 12017,
    VERDANE_HTTP_ERROR_INCORRECT_HANDLE_STATE = 12019,
    VERDANE_HTTP_ERROR_CANNOT_CONNECT = 12029,
    VERDANE_HTTP_ERROR_CONNECTION_ERROR = 12030,
    VERDANE_HTTP_ERROR_INVALID_SERVER_RESPONSE = 12152,
    VERDANE_HTTP_ERROR_SECURE_FAILURE = 12175
};

enum {
    VERDANE_HTTP_SECURE_CERT_REVOKED = 0x00000004,
    VERDANE_HTTP_SECURE_INVALID_CERT = 0x00000002,
    VERDANE_HTTP_SECURE_INVALID_CA = 0x00000008,
    VERDANE_HTTP_SECURE_CERT_CN_INVALID = 0x00000010,
    VERDANE_HTTP_SECURE_CERT_DATE_INVALID = 0x00000020,
    VERDANE_HTTP_SECURE_CERT_WRONG_USAGE = 0x00000040
};
#define VERDANE_HTTP_SECURE_CHANNEL_ERROR 0x80000000u

/* Size of the per-request buffer: the largest write and read. */
#define VERDANE_HTTP_BUFFER_SIZE 65536u
/* The longest raw response header text accepted, in bytes as received. */
#define VERDANE_HTTP_MAX_HEADER_BYTES 262144u
/* The largest declared body length. */
#define VERDANE_HTTP_MAX_LENGTH 4294967294u
/* Timeouts are milliseconds from 1 to this value; receiveMs may also be 0,
 * which means no limit for receive and read (a cancel still wakes them). */
#define VERDANE_HTTP_MAX_TIMEOUT_MS 600000

/* The new request's id, or 0 when refused: url or method null, length (as
 * unsigned) above VERDANE_HTTP_MAX_LENGTH, or a timeout outside 1..600000
 * (0 allowed for receiveMs).
 * A URL or method that cannot be used still gives an id; its first step fails. */
VERDANE_HTTP_EXPORT int64_t verdane_http_create(const char16_t* url, const char16_t* method, int64_t length,
                                                int32_t connectMs, int32_t sendMs, int32_t receiveMs,
                                                int32_t decompress);
/* Connects (name resolution, TCP, TLS) with the header lines ("name: value"
 * CR LF ...); waits at most connectMs + sendMs. 1 on success, 0 on failure. */
VERDANE_HTTP_EXPORT int32_t verdane_http_send(int64_t id, const char16_t* headerLines);
/* Writes count (at most 65536) body bytes; waits at most sendMs. */
VERDANE_HTTP_EXPORT int32_t verdane_http_write(int64_t id, const uint8_t* bytes, uint32_t count);
/* Waits at most receiveMs (without limit when 0) for the final response's status and headers. */
VERDANE_HTTP_EXPORT int32_t verdane_http_receive(int64_t id);
/* Copies up to capacity (1..65536) body bytes; 0 at the end, -1 on failure. */
VERDANE_HTTP_EXPORT int32_t verdane_http_read(int64_t id, uint8_t* buffer, uint32_t capacity);
/* The status code; 0 before receive or for an unknown id. */
VERDANE_HTTP_EXPORT uint32_t verdane_http_status(int64_t id);
/* The raw header text, valid until release; empty before receive; null for an unknown id. */
VERDANE_HTTP_EXPORT const char16_t* verdane_http_headers(int64_t id);
/* The first recorded error; 0 when none; 6 for an unknown id. */
VERDANE_HTTP_EXPORT uint32_t verdane_http_error(int64_t id);
/* The recorded secure-failure flags; 0 when none or for an unknown id. */
VERDANE_HTTP_EXPORT uint32_t verdane_http_secure_flags(int64_t id);
/* Cancels from any thread; final. An unknown id is ignored. */
VERDANE_HTTP_EXPORT void verdane_http_cancel(int64_t id);
/* Cancels, waits for a step still running on another thread, ends the
 * transfer and forgets the id. */
VERDANE_HTTP_EXPORT void verdane_http_release(int64_t id);
/* The number of created and not yet released requests. */
VERDANE_HTTP_EXPORT uint32_t verdane_http_active(void);

typedef int64_t (*verdane_http_create_fn)(const char16_t*, const char16_t*, int64_t, int32_t, int32_t, int32_t,
                                          int32_t);
typedef int32_t (*verdane_http_send_fn)(int64_t, const char16_t*);
typedef int32_t (*verdane_http_write_fn)(int64_t, const uint8_t*, uint32_t);
typedef int32_t (*verdane_http_receive_fn)(int64_t);
typedef int32_t (*verdane_http_read_fn)(int64_t, uint8_t*, uint32_t);
typedef uint32_t (*verdane_http_status_fn)(int64_t);
typedef const char16_t* (*verdane_http_headers_fn)(int64_t);
typedef uint32_t (*verdane_http_error_fn)(int64_t);
typedef uint32_t (*verdane_http_secure_flags_fn)(int64_t);
typedef void (*verdane_http_cancel_fn)(int64_t);
typedef void (*verdane_http_release_fn)(int64_t);
typedef uint32_t (*verdane_http_active_fn)(void);

#ifdef __cplusplus
}
#endif
