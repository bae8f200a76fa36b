// The plain requests of the calendar pages: the preview of a definition and
// the configuration imports, deletions and archive changes (none is
// journalled), and the discarding of the calendar draft.
#include "core/database/account_document_store.h"
#include "core/network/api/api_path_segment.h"
#include "features/practice/infrastructure/practice_collections.h"
#include "features/practice/infrastructure/practice_repository_impl.h"

namespace verdane {
namespace {

// The common path of deletion and archiving; it ends without a slash, and archiving appends its
// own segment.
QString configurationPath(const QString& configurationId) {
    return QStringLiteral("/practice/configurations/") + apiPathSegment(configurationId);
}

// If-Match makes the request conditional on the version the caller last saw, so a change made
// elsewhere meanwhile is not silently overwritten. The number goes out as bare digits, 7 as "7".
HttpHeaders versionHeader(qint64 version) { return HttpHeaders{{QStringLiteral("If-Match"), QString::number(version)}}; }

}  // namespace

// The definition travels as the body and the range as query parameters. The answer goes straight
// to the caller and nothing is written to the document store, so a preview leaves the cached
// calendar as it was.
QCoro::Task<std::vector<Json>> PracticeRepositoryImpl::previewCalendar(Json definition, qint64 startAt,
                                                                       qint64 endAt) {
    UserApiRequest arguments;
    arguments.body = std::move(definition);
    arguments.query = {{QStringLiteral("startAt"), QString::number(startAt)},
                       {QStringLiteral("endAt"), QString::number(endAt)}};
    auto sending = api_.request(QStringLiteral("POST"), QStringLiteral("/practice/calendar/preview"),
                                std::move(arguments));
    co_return objectList(co_await std::move(sending));
}

// The key comes from the caller, so a repeated attempt at the same import can carry the same key;
// a fresh key makes it a separate request. The cached configuration list is not updated here.
QCoro::Task<PracticeConfigurationAnswer> PracticeRepositoryImpl::importConfigurationJson(Json configuration, QString idempotencyKey) {
    auto sending = api_.post(QStringLiteral("/practice/configurations/import-json"), std::move(configuration),
                             HttpHeaders{{QStringLiteral("Idempotency-Key"), idempotencyKey}});
    co_return PracticeConfigurationAnswer::fromJson(objectJson(co_await std::move(sending)));
}

// Sends the address as text in a JSON body; this side does not fetch the configuration itself.
QCoro::Task<PracticeConfigurationAnswer> PracticeRepositoryImpl::importConfigurationUrl(QString url, QString idempotencyKey) {
    auto sending = api_.post(QStringLiteral("/practice/configurations/import-url"), Json{{"url", json::toStd(url)}},
                             HttpHeaders{{QStringLiteral("Idempotency-Key"), idempotencyKey}});
    co_return PracticeConfigurationAnswer::fromJson(objectJson(co_await std::move(sending)));
}

// The cached list keeps the configuration until the next `configurations(true)` replaces it.
QCoro::Task<> PracticeRepositoryImpl::deleteConfiguration(QString configurationId, qint64 version) {
    auto sending = api_.deleteRequest(configurationPath(configurationId), versionHeader(version));
    co_await std::move(sending);
}

// Sends the wanted state and does not toggle, so repeating the call asks for the same result. The
// state goes in the query and the request has no body.
QCoro::Task<> PracticeRepositoryImpl::archiveConfiguration(QString configurationId, qint64 version, bool archived) {
    auto sending = api_.put(configurationPath(configurationId) + QStringLiteral("/archive"), std::nullopt,
                            versionHeader(version),
                            {{QStringLiteral("archived"), archived ? QStringLiteral("true") : QStringLiteral("false")}});
    co_await std::move(sending);
}

QCoro::Task<> PracticeRepositoryImpl::discardCalendarDraft(QString requestId) {
    // Keeps the repository alive while the read is suspended, because `documents_` is needed again
    // afterwards.
    const auto self = shared_from_this();
    auto reading = documents_->get(practice_collection::calendarEdit, practice_collection::calendarDraft);
    const std::optional<Json> draft = co_await std::move(reading);
    // With no draft, or with the draft of another request, there is nothing to discard and the
    // call ends quietly.
    if (!draft || draft->value("requestId", std::string()) != json::toStd(requestId)) {
        co_return;
    }
    // Only the draft just read: a save that stored another one meanwhile keeps it.
    auto deleting =
        self->documents_->deleteIfUnchanged(practice_collection::calendarEdit, practice_collection::calendarDraft, *draft);
    co_await std::move(deleting);
}

}  // namespace verdane
