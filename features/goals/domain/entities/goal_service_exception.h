#pragma once
// The one failure kind of the goal and custom-seed calls: a message and
// nothing else. Not an AppException; its text form is "Exception: " + message.
#include "core/error/platform_errors.h"

namespace verdane {

class GoalServiceException : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

}  // namespace verdane
