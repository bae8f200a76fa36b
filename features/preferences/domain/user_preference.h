#pragma once
// One named text preference of a user, kept on this device only.
#include "core/json/json.h"

#include <QDateTime>
#include <QString>

namespace verdane {

struct UserPreference {
    QString key;
    QString value;
    bool isSystem = false;
    QDateTime updatedAt;

    // {"key", "value", "isSystem", "updatedAt"}; the time in the local ISO form.
    Json toJson() const;
    // "key" and "value" texts are required, "isSystem" is false when missing,
    // "updatedAt" must be an ISO 8601 text; anything else throws
    // DataFormatException.
    static UserPreference fromJson(const Json& object);
    QString toString() const;
    bool operator==(const UserPreference&) const = default;
};

}  // namespace verdane
