#pragma once
// A batch upload of action images that failed and whose clean-up left files
// on the service: the editor deletes the listed object names later.
#include "core/error/app_exceptions.h"

#include <QStringList>

namespace verdane {

class ActionImageUploadRollbackException : public AppException {
public:
    ActionImageUploadRollbackException(QString message, QStringList remainingObjectNames)
        : AppException(std::move(message)), remainingObjectNames_(std::move(remainingObjectNames)) {}
    const QStringList& remainingObjectNames() const { return remainingObjectNames_; }

private:
    QStringList remainingObjectNames_;
};

}  // namespace verdane
