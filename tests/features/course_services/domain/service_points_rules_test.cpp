// The service-point figures as the ledger and the totals show them.
#include "features/course_services/domain/service_points_rules.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(ServicePointsRulesTest, LedgerChanges) {
    struct Case {
        Json delta;
        const char* text;
        bool award;
    };
    // Zero counts as an award and takes a plus sign. A whole number held as a double loses its
    // fraction, so 3.0 shows as +3, and large figures get no grouping.
    const Case cases[] = {
        {0, "+0", true},       {-5, "-5", false},    {17.5, "+17.5", true},
        {-0.25, "-0.25", false}, {3.0, "+3", true}, {1234567, "+1234567", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(servicePointsDeltaText(c.delta), QLatin1String(c.text)) << c.delta;
        EXPECT_EQ(servicePointsAward(c.delta), c.award) << c.delta;
    }
    EXPECT_EQ(courseServiceNumberText(12.5), QStringLiteral("12.5"));
    // Qt compares a null and an empty QString as equal, so either result passes here.
    EXPECT_EQ(courseServiceNumberText("12"), QString()) << "a text is no figure";
}

}  // namespace
}  // namespace verdane::test
