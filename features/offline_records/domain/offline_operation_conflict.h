#pragma once
// A refusal of the offline queue, its drafts or repositories: an upper-case
// code ("OFFLINE_..." from the queue; "ACTION_INVALID", "COMMITMENT_INVALID",
// "GOAL_INVALID", "PRACTICE_LOCAL_RECORD" from the drafts) and a message for the user.
#include "core/error/app_exceptions.h"

namespace verdane {

class OfflineOperationConflict : public AppException {
public:
    OfflineOperationConflict(QString code, QString message)
        : AppException(std::move(message)), code_(std::move(code)) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

}  // namespace verdane
