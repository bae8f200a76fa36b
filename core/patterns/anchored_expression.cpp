/*
 * Builds expressions by wrapping the pattern in \A(?:...)\z, which anchors "a|b" as one group.
 */
#include "core/patterns/anchored_expression.h"

namespace verdane {

QRegularExpression anchoredExpression(const QString& pattern, QRegularExpression::PatternOptions options) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}

}  // namespace verdane
