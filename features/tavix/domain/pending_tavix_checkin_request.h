#pragma once
// A check-in request recorded with its request id before it was sent, so that
// an unconfirmed submission can be sent again under the same id. Written with
// its nine keys in a fixed order.
#include "core/json/json.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QDateTime>
#include <QTimeZone>
#include <QString>

#include <optional>

namespace verdane {

struct PendingTavixCheckinRequest {
    qint64 checkinId = 0;
    QString requestId;
    qint64 definitionRevision = 0;
    TavixAnswers answers = Json::object();
    bool requestFeedback = false;
    bool openPaidQuoteAfterSubmit = false;
    QString fingerprint;
    std::optional<QString> feedbackRequestId;
    // The epoch when the stored text is missing or unreadable.
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());

    // A check-in id above 0 and a request id and fingerprint that are not empty.
    bool isValid() const { return checkinId > 0 && !requestId.isEmpty() && !fingerprint.isEmpty(); }
    static PendingTavixCheckinRequest fromJson(const Json& value);
    Json toJson() const;
};

}  // namespace verdane
