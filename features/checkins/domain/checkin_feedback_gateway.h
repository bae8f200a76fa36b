#pragma once
// How the record page orders the AI feedback of a finished check-in: through
// a journal that keeps the order (and its request id) until the service
// confirms it or refuses it for good.
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

class CheckinFeedbackGateway {
public:
    virtual ~CheckinFeedbackGateway() = default;
    // Sends the stored order, or stores and sends a new one (a request id is
    // then required); the stored one keeps its own ids.
    virtual QCoro::Task<> feedback(QString recordId, std::optional<QString> quoteId,
                                   std::optional<QString> requestId) = 0;
    virtual QCoro::Task<std::optional<Json>> pendingFeedback(QString recordId) = 0;
    // Drops a refused order once the record was read afresh.
    virtual QCoro::Task<> clearRejectedFeedback(QString recordId) = 0;
};

}  // namespace verdane
