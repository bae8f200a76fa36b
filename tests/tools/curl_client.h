#pragma once
// A plain libcurl client for checking the test service on the wire, with
// certificate verification always on.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <curl/curl.h>

#include <functional>

namespace verdane::test {

struct CurlRequest {
    QByteArray method = "GET";
    QByteArray body;
    QList<QByteArray> headers;   // "Name: value"
    bool trustServiceCa = true;  // false: only the system's CAs are trusted
    bool decodeContent = false;  // ask for and decode gzip
    long timeoutMs = 10000;
    // Builds a multipart/form-data body instead of `body` when set.
    std::function<void(curl_mime*)> multipart;
};

struct CurlResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    QMap<QByteArray, QByteArray> headers;  // lower-case names of the last answer
    QByteArray body;                       // what arrived, even when the transfer failed

    QByteArray header(const QByteArray& lowerCaseName) const { return headers.value(lowerCaseName); }
};

CurlResult curlFetch(const QString& url, const CurlRequest& request = {});

}  // namespace verdane::test
