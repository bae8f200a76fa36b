/*
 * Performs one blocking request on a new libcurl handle and returns the outcome by value. The
 * options point at local strings, the header list and the caller's request, so these must live
 * until the transfer ends. While it runs, two callbacks fill the same result that is returned,
 * which is why a failed transfer still hands back the headers and bytes that came in.
 */
#include "tests/tools/curl_client.h"

#include <QtGlobal>

#include <memory>

namespace verdane::test {
namespace {

// libcurl takes a return value other than the number of bytes it offered as an error and aborts
// the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<CurlResult*>(target)->body.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* target) {
    auto* result = static_cast<CurlResult*>(target);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        result->headers.clear();  // a new answer (after 100 Continue) starts over
    }
    const auto colon = line.indexOf(':');
    // Skips the status line and the blank line at the end. Only the first colon splits, so a value
    // may contain colons itself.
    if (colon > 0) {
        result->headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return size * count;
}

}  // namespace

CurlResult curlFetch(const QString& url, const CurlRequest& request) {
    CurlResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    for (const auto& header : request.headers) {
        // An append returns the head of the list; release() first, or reset() would free the list
        // just extended.
        headers.reset(curl_slist_append(headers.release(), header.constData()));
    }
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(nullptr, curl_mime_free);
    const QByteArray address = url.toUtf8();
    const QByteArray ca = qgetenv("VERDANE_CA_BUNDLE");
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    // Ignores proxies set in the environment.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.trustServiceCa) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData());
    }
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.decodeContent) {
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
    }
    if (request.multipart) {
        mime.reset(curl_mime_init(handle));
        request.multipart(mime.get());
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
    } else if (request.method != "GET" || !request.body.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
        // The explicit size lets a body contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    // NOBODY makes libcurl send HEAD and not wait for a body.
    if (request.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &result);
    result.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace verdane::test
