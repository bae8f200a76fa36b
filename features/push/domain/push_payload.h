#pragma once
// The payload of a push event after unwrapping: which notification and
// delivery it is and what it opens. `parse` never throws; anything malformed,
// expired, oversized or of an unknown target gives none.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

struct PushPayload {
    QString notificationId;
    QString deliveryId;
    QString targetType;
    QString targetId;

    // `raw` is a text or an object, wrapped at most four times under "verdane"
    // or "verdanePayload" or as JSON text; `nowMs` is the current epoch time.
    static std::optional<PushPayload> parse(const Json& raw, qint64 nowMs);

    bool operator==(const PushPayload&) const = default;
};

}  // namespace verdane
