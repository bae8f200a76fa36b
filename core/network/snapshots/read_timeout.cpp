/*
 * Formats the timeout error's text once, at construction, so that what() can return a pointer into
 * a stored string.
 */
#include "core/network/snapshots/read_timeout.h"

namespace verdane {

// toString() reads limit_, which is already set because it is declared before what_.
TimeoutException::TimeoutException(std::chrono::milliseconds limit) : limit_(limit), what_(toString().toStdString()) {}

QString TimeoutException::toString() const {
    return QStringLiteral("TimeoutException after %1 ms: Future not completed").arg(limit_.count());
}

}  // namespace verdane
