#pragma once
// Pure rules of the inspiration reads and writes: the list query and its
// cache key, which refusals are final, how the limits count, and what a save
// refuses before anything is written.
#include "core/json/json.h"
#include "core/network/api/user_api_exception.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

struct InspirationListRequest {
    int page = 1;
    std::optional<bool> pinned;
    QString query;
    QStringList tagIds;
    std::optional<qint64> from;
    std::optional<qint64> until;

    // {"page", "size": 30, then "pinned", "q", "tagIds", "from", "until" when given}.
    Json queryObject() const;
    // "list:" + the compact JSON text of the query object.
    QString cacheKey() const;
};

inline constexpr int inspirationPageSize = 30;

// A refusal the service will answer the same way however often it is sent:
// status 400, 403, 404 or 409 together with one of the inspiration codes.
bool definiteSaveRejection(const UserApiException& error);

// Unicode code points (a surrogate pair counts once).
qsizetype inspirationCodePoints(const QString& text);

// The content limit without the service's figures.
inline constexpr qint64 inspirationDefaultContentLimit = 5000;

// A text over `limit` code points is refused, unless it is the unchanged text of a
// record stored under a higher limit (`storedContent`).
bool inspirationContentFits(const QString& content, qint64 limit, const std::optional<QString>& storedContent);

// "  hello \n\n\n world  " -> "hello\n\nworld": outer white space trimmed,
// runs of blank lines kept to one, trailing spaces of every line removed.
QString inspirationFormatContent(const QString& content);

// Why a save is refused before it is written; `limit` is the limit it broke.
struct InspirationWriteRefusal {
    enum class Kind { emptyText, textTooLong, titleTooLong, tooManyTags };
    Kind kind = Kind::emptyText;
    qint64 limit = 0;
    bool operator==(const InspirationWriteRefusal&) const = default;
};

struct InspirationWrite {
    QString title;
    QString content;
    qsizetype tagCount = 0;
    // The text of the record being edited, if any.
    std::optional<QString> storedContent;
    // The service's limits; without them only the text is checked, against the default limit.
    std::optional<InspirationMetadata> metadata;
};

std::optional<InspirationWriteRefusal> inspirationWriteRefusal(const InspirationWrite& write);

}  // namespace verdane
