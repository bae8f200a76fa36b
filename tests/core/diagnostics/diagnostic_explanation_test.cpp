// A failure whose cause is known is explained as that cause; only a code
// nobody knows falls back to the undetermined-cause text.
#include "core/diagnostics/diagnostic_explanation.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(DiagnosticExplanation, AnUnreachableServerIsNotAnUndeterminedCause) {
    for (const bool english : {false, true}) {
        const QString undetermined = diagnosticExplanation(QStringLiteral("SOMETHING_NOBODY_KNOWS"), english);
        const QString unreachable = diagnosticExplanation(QStringLiteral("NETWORK_UNAVAILABLE"), english);
        EXPECT_NE(unreachable, undetermined);
        EXPECT_TRUE(unreachable.contains(english ? QStringLiteral("network connection") : QStringLiteral("网络连接")))
            << unreachable.toStdString();
    }
}

}  // namespace
}  // namespace verdane
