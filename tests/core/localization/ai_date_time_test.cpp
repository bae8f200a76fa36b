// The date and time of AI answers and Tavix records.
#include "core/localization/ai_date_time.h"
#include "core/localization/date_formatting.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// An absent time and an invalid QDateTime both give the dash, in any of the languages tried. A
// real instant is compared with formatLocalizedDateTime rather than fixed text, so the result does
// not hang on the machine's time zone.
TEST(AiDateTime, NoneIsADashOtherwiseTheLocalisedDateTime) {
    EXPECT_EQ(formatAiDateTime(test::english(), std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(formatAiDateTime(test::simplified(), QDateTime()), QStringLiteral("—"));
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1767225600000);
    for (const AppLocalizations& texts : {test::english(), test::simplified(), test::traditional()}) {
        EXPECT_EQ(formatAiDateTime(texts, instant), formatLocalizedDateTime(texts, instant));
    }
}

}  // namespace
}  // namespace verdane
