/*
 * Sorts request paths and response statuses into the groups that need their own handling, by
 * comparing whole paths or matching patterns.
 */
#include "features/practice/domain/practice_request_paths.h"

#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {

bool isCalendarPlanCancelPath(const QString& path) {
    // Built once, on the first call. The id must be one non-empty segment without a slash.
    static const QRegularExpression cancel = anchoredExpression(QStringLiteral("/practice/calendar/plans/[^/]+/cancel"));
    return cancel.match(path).hasMatch();
}

bool isCalendarWritePath(const QString& path) {
    return path == practiceCalendarPath || path == practiceCalendarPlansPath || isCalendarPlanCancelPath(path);
}

bool isPlanAnswerPath(const QString& path) {
    static const QRegularExpression nextRound = anchoredExpression(QStringLiteral("/practice/plans/[^/]+/next-round"));
    return path == QLatin1String("/practice/plans") || nextRound.match(path).hasMatch();
}

bool isDefinitiveCalendarRefusal(int status) {
    // Any other status, such as 401 or 500, is not definitive.
    return status == 400 || status == 403 || status == 404 || status == 409 || status == 415;
}

}  // namespace verdane
