/*
 * Builds the failure's message once, in the constructor, so that what() only hands out a pointer
 * to stored text.
 */
#include "features/updates/domain/update_failure.h"

namespace verdane {

UpdateFailure::UpdateFailure(QString code, std::optional<int> status)
    : code_(std::move(code)), status_(status), what_(QStringLiteral("UpdateFailure(%1)").arg(code_).toStdString()) {
    if (status_) {
        what_ = QStringLiteral("UpdateFailure(%1, %2)").arg(code_).arg(*status_).toStdString();
    }
}

}  // namespace verdane
