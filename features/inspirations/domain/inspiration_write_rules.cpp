/*
 * Decides what a list request asks for, which refusals are final and whether a save may go ahead.
 * The functions keep no state and touch neither network nor storage. Lengths are counted in code
 * points throughout, and the save check reports just the first rule broken.
 */
#include "features/inspirations/domain/inspiration_write_rules.h"

#include <QRegularExpression>
#include <QSet>

namespace verdane {

// Filters that are not set leave their key out. The cache key is built from this same object, so a
// filter added here separates the cached lists as well.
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
    // Both the status and the code must be present and listed. A 409 without a code, or a listed
    // code under status 500, is not final.
    return error.statusCode() && statuses.contains(*error.statusCode()) && error.errorCode() &&
           codes.contains(*error.errorCode());
}

qsizetype inspirationCodePoints(const QString& text) { return text.toUcs4().size(); }

bool inspirationContentFits(const QString& content, qint64 limit, const std::optional<QString>& storedContent) {
    // A missing stored text never equals the content, so a new record gets no exemption.
    return inspirationCodePoints(content) <= limit || storedContent == content;
}

QString inspirationFormatContent(const QString& content) {
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+$"));
    QStringList kept;
    bool previousBlank = false;
    for (QString line : content.split(QLatin1Char('\n'))) {
        // Trailing blanks go first, so a line of spaces or tabs counts as blank below.
        line.remove(trailing);
        const bool blank = line.isEmpty();
        if (blank && previousBlank) {
            continue;
        }
        kept << line;
        previousBlank = blank;
    }
    // The final trim also takes the indentation of the first line; later lines keep theirs.
    return kept.join(QLatin1Char('\n')).trimmed();
}

std::optional<InspirationWriteRefusal> inspirationWriteRefusal(const InspirationWrite& write) {
    using Kind = InspirationWriteRefusal::Kind;
    if (write.content.trimmed().isEmpty()) {
        return InspirationWriteRefusal{Kind::emptyText, 0};
    }
    const qint64 contentLimit = write.metadata ? write.metadata->contentLimit() : inspirationDefaultContentLimit;
    if (!inspirationContentFits(write.content, contentLimit, write.storedContent)) {
        return InspirationWriteRefusal{Kind::textTooLong, contentLimit};
    }
    if (!write.metadata) {
        return std::nullopt;
    }
    // The title is counted trimmed, while the content above is counted as written, outer white
    // space included.
    if (inspirationCodePoints(write.title.trimmed()) > write.metadata->titleLimit()) {
        return InspirationWriteRefusal{Kind::titleTooLong, write.metadata->titleLimit()};
    }
    if (write.tagCount > write.metadata->tagLimit()) {
        return InspirationWriteRefusal{Kind::tooManyTags, write.metadata->tagLimit()};
    }
    return std::nullopt;
}

}  // namespace verdane
