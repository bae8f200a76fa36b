#include "features/inspirations/domain/inspiration_write_rules.h"

#include <QSet>

namespace verdane {

Json InspirationListRequest::queryObject() const {
    Json query = Json::object();
    query["page"] = page;
    query["size"] = inspirationPageSize;
    if (pinned) {
        query["pinned"] = *pinned;
    }
    if (!this->query.isEmpty()) {
        query["q"] = json::toStd(this->query);
    }
    if (!tagIds.isEmpty()) {
        query["tagIds"] = json::fromStringList(tagIds);
    }
    if (from) {
        query["from"] = *from;
    }
    if (until) {
        query["until"] = *until;
    }
    return query;
}

QString InspirationListRequest::cacheKey() const { return QStringLiteral("list:") + json::dump(queryObject()); }

bool definiteSaveRejection(const UserApiException& error) {
    static const QSet<int> statuses{400, 403, 404, 409};
    static const QSet<QString> codes{
        QStringLiteral("INSPIRATION_VERSION_STALE"),     QStringLiteral("INSPIRATION_TEXT_LIMIT"),
        QStringLiteral("INSPIRATION_TAG_LIMIT"),         QStringLiteral("INSPIRATION_TAG_SELECTION"),
        QStringLiteral("INSPIRATION_TAG_UNAVAILABLE"),   QStringLiteral("INSPIRATION_TAG_NAME_EXISTS"),
        QStringLiteral("INSPIRATION_BUILTIN_TAG_FIXED"), QStringLiteral("INSPIRATION_RECORD_TIME_INVALID"),
        QStringLiteral("INSPIRATION_REQUEST_INVALID"),   QStringLiteral("INSPIRATION_DISCUSSION_BUSY")};
    return error.statusCode() && statuses.contains(*error.statusCode()) && error.errorCode() &&
           codes.contains(*error.errorCode());
}

qsizetype inspirationCodePoints(const QString& text) { return text.toUcs4().size(); }

}  // namespace verdane
