/*
 * Formats the error as text; what() builds it on first use and stores it, because the returned
 * pointer must outlive the call.
 */
#include "core/network/windows_http/windows_http_error.h"

namespace verdane {

QString WindowsHttpError::toString() const {
    return QStringLiteral("WindowsHttpError(%1, %2, %3)")
        .arg(QString::number(code_), stage_, QString::number(secureFlags_));
}

const char* WindowsHttpError::what() const noexcept {
    if (what_.empty()) {
        what_ = toString().toStdString();
    }
    return what_.c_str();
}

}  // namespace verdane
