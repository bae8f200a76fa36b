#pragma once
// Pure rules of the inspiration reads and writes: the list query and its
// cache key, which refusals are final, and how the limits count.
#include "core/json/json.h"
#include "core/network/api/user_api_exception.h"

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

}  // namespace verdane
