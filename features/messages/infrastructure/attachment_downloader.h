#pragma once
// Downloads one message attachment as raw bytes (no envelope), trying again
// while the service reports its media storage unavailable: three attempts at
// most, waiting 1 s and 2 s or the longer Retry-After up to 30 s.
#include "core/json/json.h"
#include "core/network/api/user_api.h"
#include "core/network/http/cancel_token.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class OneShotTimers;

// Completes after the delay; with a token, fails as cancelled once it is cancelled.
using AttachmentWait = std::function<QCoro::Task<>(std::chrono::milliseconds, std::shared_ptr<CancelToken>)>;
// The ordinary timed wait over `timers` (the event loop's when none).
AttachmentWait timedAttachmentWait(std::shared_ptr<OneShotTimers> timers = {});

class AttachmentDownloader {
public:
    static constexpr qint64 kMaximumBytes = 10485760;
    static constexpr qsizetype kMaximumErrorBody = 65536;

    AttachmentDownloader(UserApi api, AttachmentWait wait);

    QCoro::Task<QByteArray> download(QString mediaId, std::shared_ptr<CancelToken> cancelToken = {}) const;

    // A Retry-After value: seconds (above 30 → 31 s) or an HTTP date; none when unreadable.
    static std::optional<std::chrono::milliseconds> _retryAfter(const std::optional<QString>& value,
                                                                const QDateTime& now);
    // An error body as a JSON object, when it is one and small enough.
    static std::optional<Json> _json(const QByteArray& body);
    static UserApiException _error(std::optional<int> status, const std::optional<Json>& object);

private:
    UserApi api_;
    AttachmentWait wait_;
};

}  // namespace verdane
