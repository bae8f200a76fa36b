/*
 * Fetches an attachment in a loop that does its own retrying, with the HTTP client's retry
 * switched off for each request. A failed answer's body and Retry-After header go through _json
 * and _retryAfter, which decide between another wait and an exception built by _error. The wait is
 * passed in as a function; timedAttachmentWait supplies one that ends early on cancellation.
 */
#include "features/messages/infrastructure/attachment_downloader.h"

#include "core/error/platform_errors.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "core/utils/one_shot_timers.h"

#include <qcorosignal.h>

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>

namespace verdane {
namespace {

const QString kAttachmentUnavailable = QStringLiteral("附件暂不可用，请稍后重试");
// A longer pause is not shortened to this; download gives up at once instead.
constexpr std::chrono::seconds kLongestAttachmentWait{30};

QCoro::Task<> attachmentTimedWait(std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds delay,
                                  std::shared_ptr<CancelToken> cancelToken) {
    // A cancellation signalled before the connection below is made would go unnoticed, so the
    // state is tested first.
    if (cancelToken && cancelToken->isCancelled()) {
        throw HttpClientException::cancelled({});
    }
    // The waker fires once: when the time is up or the caller's token is cancelled.
    auto waker = std::make_shared<CancelToken>();
    const auto timer = timers->start(delay, [waker] { waker->cancel(); });
    QMetaObject::Connection relay;
    if (cancelToken) {
        relay = QObject::connect(cancelToken.get(), &CancelToken::cancelled, waker.get(), [waker] { waker->cancel(); });
    }
    // Both the timer and the caller's token end in this one signal, so the coroutine has a single
    // thing to await.
    auto woken = qCoro(waker.get(), &CancelToken::cancelled);
    co_await std::move(woken);
    // The connection's lambda holds the waker; without this, every finished wait would leave one
    // attached to a token that lives on.
    QObject::disconnect(relay);
    // The wake-up does not say what caused it, so only the token's state tells a cancellation from
    // an elapsed delay.
    if (cancelToken && cancelToken->isCancelled()) {
        throw HttpClientException::cancelled({});
    }
}

}  // namespace

AttachmentWait timedAttachmentWait(std::shared_ptr<OneShotTimers> timers) {
    // The returned function captures this pointer, which keeps the timers alive for as long as the
    // wait function exists.
    std::shared_ptr<OneShotTimers> used = timers ? std::move(timers) : systemOneShotTimers();
    return [used](std::chrono::milliseconds delay, std::shared_ptr<CancelToken> token) {
        return attachmentTimedWait(used, delay, std::move(token));
    };
}

AttachmentDownloader::AttachmentDownloader(UserApi api, AttachmentWait wait) : api_(std::move(api)), wait_(std::move(wait)) {}

std::optional<std::chrono::milliseconds> AttachmentDownloader::_retryAfter(const std::optional<QString>& value,
                                                                           const QDateTime& now) {
    if (!value) {
        return std::nullopt;
    }
    const QString text = value->trimmed();
    bool isNumber = false;
    const qlonglong seconds = text.toLongLong(&isNumber);
    if (isNumber) {
        if (seconds < 0) {
            return std::nullopt;
        }
        // Any value above 30 already exceeds the longest wait, so 31 is enough to make download
        // give up: 3600 becomes 31. The cap also keeps a huge number from overflowing when
        // converted to milliseconds.
        return std::chrono::seconds(std::min<qlonglong>(seconds, 31));
    }
    // The C locale reads the English day and month names whatever language the system uses.
    const QLocale c = QLocale::c();
    for (const QString& format : {QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"),
                                  QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'"),
                                  QStringLiteral("ddd MMM d HH:mm:ss yyyy")}) {
        QDateTime at = c.toDateTime(text, format);
        if (at.isValid()) {
            // GMT is matched as literal text, so the parsed time is taken as local. This relabels
            // the same clock reading as UTC without shifting it.
            at.setTimeSpec(Qt::UTC);
            // A date already past gives 0, which leaves the back-off in download to set the pause.
            return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(at), 0));
        }
    }
    return std::nullopt;
}

std::optional<Json> AttachmentDownloader::_json(const QByteArray& body) {
    if (body.size() > kMaximumErrorBody) {
        return std::nullopt;
    }
    // Stateless makes a character cut off at the end of the body an error, instead of holding it
    // back for a next chunk.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(body);
    if (strict.hasError()) {
        return std::nullopt;
    }
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

UserApiException AttachmentDownloader::_error(std::optional<int> status, const std::optional<Json>& object) {
    UserApiExceptionFields fields{.statusCode = status};
    QString message = kAttachmentUnavailable;
    if (object) {
        const auto text = object->find("message");
        if (text != object->end() && !text->is_null()) {
            // A message that is not a text is shown as its JSON, so the number 42 becomes "42".
            // Null counts as absent and keeps the default message.
            message = text->is_string() ? json::toQt(text->get<std::string>()) : json::dump(*text);
        }
        const auto code = object->find("errorCode");
        if (code != object->end() && !code->is_null()) {
            fields.errorCode = code->is_string() ? json::toQt(code->get<std::string>()) : json::dump(*code);
        }
    }
    return UserApiException(message, std::move(fields));
}

namespace {

QByteArray attachmentBody(const HttpResponse& response) {
    if (const auto* bytes = std::get_if<QByteArray>(&response.data)) {
        return *bytes;
    }
    if (const auto* document = std::get_if<Json>(&response.data)) {
        return json::dump(*document).toUtf8();
    }
    return {};
}

// Separates an answer without usable data from an empty file: attachmentBody gives empty bytes for
// both, but only the file is accepted.
bool attachmentHasBody(const HttpResponse& response) {
    return std::holds_alternative<QByteArray>(response.data) || std::holds_alternative<Json>(response.data);
}

// The only Content-Type in lower case; throws when the answer carries several.
QString attachmentContentType(const HttpResponse& response) {
    const QStringList values = response.header(QStringLiteral("content-type"));
    if (values.size() > 1) {
        throw FormatException(QStringLiteral("附件内容无效"));
    }
    return values.isEmpty() ? QString() : values.first().toLower();
}

}  // namespace

QCoro::Task<QByteArray> AttachmentDownloader::download(QString mediaId, std::shared_ptr<CancelToken> cancelToken) const {
    // User, client and wait function are copied before the first suspension, so all attempts run
    // for the same user and none reads a member after resuming.
    const QString userId = api_.userId();
    const std::shared_ptr<HttpClient> client = api_.client();
    const AttachmentWait wait = wait_;
    if (userId.isEmpty() || userId == QLatin1String("guest")) {
        throw UserApiException(QStringLiteral("请先登录"));
    }
    const QString path = QStringLiteral("/messages/attachments/") + apiPathSegment(mediaId);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (cancelToken && cancelToken->isCancelled()) {
            throw HttpClientException::cancelled({});
        }
        HttpOptions options;
        options.headers.set(QStringLiteral("Accept"), QStringLiteral("*/*"));
        options.extra.insert(requestExtra::expectedUserId, userId);
        options.extra.insert(requestExtra::disableRetry, true);
        options.responseType = ResponseType::bytes;
        options.cancelToken = cancelToken;
        std::optional<HttpResponse> failed;
        try {
            auto fetching = client->get(path, {}, options);
            const HttpResponse response = co_await std::move(fetching);
            const QByteArray body = attachmentBody(response);
            if (!attachmentHasBody(response) || body.size() > kMaximumBytes) {
                throw FormatException(QStringLiteral("附件内容无效"));
            }
            // JSON here is treated as the service's refusal in place of the file, so its message
            // and code are thrown instead of its bytes being returned.
            if (attachmentContentType(response).contains(QLatin1String("application/json"))) {
                throw _error(response.statusCode, _json(body));
            }
            co_return body;
        } catch (const HttpClientException& failure) {
            // Cancellation passes through unchanged, neither retried nor reworded as an attachment
            // failure.
            if (failure.kind() == HttpFailureKind::cancel) {
                throw;
            }
            // A catch block cannot contain co_await, so the response is carried out of it and the
            // waiting happens below. It stays empty when the request got no answer.
            failed = failure.response();
        }
        std::optional<Json> object = failed ? _json(attachmentBody(*failed)) : std::nullopt;
        std::optional<QString> retryAfterValue;
        if (failed) {
            const QStringList values = failed->header(QStringLiteral("retry-after"));
            if (values.size() > 1) {
                throw FormatException(QStringLiteral("附件内容无效"));
            }
            if (!values.isEmpty()) {
                retryAfterValue = values.first();
            }
        }
        const std::chrono::milliseconds backOff = std::chrono::seconds(1 << attempt);
        const auto retryAfter = _retryAfter(retryAfterValue, QDateTime::currentDateTimeUtc());
        // Retry-After can only lengthen the pause. On the second attempt the back-off is 2 s, so a
        // value of 1 still waits 2 s and a value of 10 waits 10 s.
        const std::chrono::milliseconds pause = retryAfter && *retryAfter > backOff ? *retryAfter : backOff;
        const bool storageDown = failed && failed->statusCode == 503 && object &&
                                 object->value("errorCode", Json()) == "MEDIA_STORAGE_UNAVAILABLE";
        // Only a 503 with the storage code is tried again; any other failure, the third attempt or
        // a pause over the limit ends the download with the service's own message where it gave
        // one.
        if (!storageDown || attempt == 2 || pause > kLongestAttachmentWait) {
            throw _error(failed ? std::optional<int>(failed->statusCode) : std::nullopt, object);
        }
        auto waiting = wait(pause, cancelToken);
        co_await std::move(waiting);
    }
    throw UserApiException(kAttachmentUnavailable);
}

}  // namespace verdane
