#pragma once
// How long a signed media URL may be shown: as long as its signature allows,
// minus a safety margin, and never when it points outside the media host.
#include "core/platform/api_config.h"

#include <QDateTime>
#include <QString>

namespace verdane {

class MediaUrlPolicy {
public:
    static constexpr qint64 kDefaultLifetimeSeconds = 518400;
    static constexpr qint64 kMaximumMarginSeconds = 300;

    explicit MediaUrlPolicy(ApiConfig config = ApiConfig::fromEnvironment()) : config_(std::move(config)) {}

    // The URL when it is one of the expected media host; otherwise throws
    // FormatException "服务器返回了非当前环境的 HTTPS 媒体 URL".
    QString requireExpected(const QString& url) const;
    static QDateTime cacheExpiresAt(const QDateTime& fetchedAt, const QString& url);
    bool canUseCachedUrl(const QDateTime& fetchedAt, const QString& url, const QDateTime& now) const;

    const ApiConfig& config() const { return config_; }

private:
    ApiConfig config_;
};

}  // namespace verdane
