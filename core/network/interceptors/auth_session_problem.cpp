/*
 * Builds the what() text once, at construction, so that what() can return a pointer without
 * throwing.
 */
#include "core/network/interceptors/auth_session_problem.h"

namespace verdane {

// what_ must stay declared last: it reads code_ and message_, the parameters being already moved
// from.
AuthSessionProblem::AuthSessionProblem(QString code, QString message, std::optional<int> status)
    : code_(std::move(code)),
      message_(std::move(message)),
      status_(status),
      what_((code_ + QStringLiteral(": ") + message_).toStdString()) {}

}  // namespace verdane
