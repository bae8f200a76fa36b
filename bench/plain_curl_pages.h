// The raw-library anchor of the paged-read benchmarks: libcurl fetching pages one after another
// on one kept connection, each body handed on as it arrived.
#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QList>
#include <QString>

#include <curl/curl.h>

#include <string>

namespace verdane::bench {

class PlainCurlPages {
public:
    // libcurl is loaded at run time, so a machine without it skips the anchor instead of failing to link.
    explicit PlainCurlPages(const QString& caPath) : library_(QStringLiteral("curl"), 4), ca_(caPath.toUtf8()) {
        init_ = reinterpret_cast<CURL* (*)()>(library_.resolve("curl_easy_init"));
        setopt_ = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(library_.resolve("curl_easy_setopt"));
        perform_ = reinterpret_cast<CURLcode (*)(CURL*)>(library_.resolve("curl_easy_perform"));
        cleanup_ = reinterpret_cast<void (*)(CURL*)>(library_.resolve("curl_easy_cleanup"));
        if (!init_ || !setopt_ || !perform_ || !cleanup_) {
            return;
        }
        easy_ = init_();
        setopt_(easy_, CURLOPT_CAINFO, ca_.constData());
        setopt_(easy_, CURLOPT_WRITEFUNCTION, &collect);
        setopt_(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainCurlPages() {
        if (easy_) {
            cleanup_(easy_);
        }
    }
    PlainCurlPages(const PlainCurlPages&) = delete;
    PlainCurlPages& operator=(const PlainCurlPages&) = delete;

    bool available() const { return easy_ != nullptr; }

    // Fetches every address in turn and hands each whole body to `onPage`; false as soon as one fails.
    template <typename OnPage>
    bool fetch(const QList<QByteArray>& urls, OnPage&& onPage) {
        for (const QByteArray& url : urls) {
            body_.clear();
            setopt_(easy_, CURLOPT_URL, url.constData());
            if (perform_(easy_) != CURLE_OK) {
                return false;
            }
            onPage(body_);
        }
        return true;
    }

private:
    static size_t collect(char* data, size_t size, size_t count, void* target) {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    }

    QLibrary library_;
    QByteArray ca_;
    CURL* (*init_)() = nullptr;
    CURLcode (*setopt_)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform_)(CURL*) = nullptr;
    void (*cleanup_)(CURL*) = nullptr;
    CURL* easy_ = nullptr;
    std::string body_;
};

}  // namespace verdane::bench
