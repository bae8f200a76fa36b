#pragma once
// The failure the home page shows for a caught error. The page shows it to
// the user, so it carries the operation and the service's or the network's
// reason, never the internals of the client: exception type names and the
// texts of programming, format and storage faults stay in the debug log.
#include "core/error/failure.h"

#include <QString>

#include <exception>

namespace verdane {

// The general text for a fault of the client itself.
inline const QString verdaneUnexpectedFailureText = QStringLiteral("操作未完成，请稍后重试");

// A save given up because another account signed in while it ran.
inline const QString verdaneAccountChangedText = QStringLiteral("账号已切换，请重新打开");

// The user's text of one caught error.
QString verdaneFailureText(const std::exception_ptr& error);
// A ServerFailure with that text and no code.
Failure verdaneFailure(const std::exception_ptr& error);

}  // namespace verdane
