/*
 * Checks the localized name of either side of a predefined seed. Each row of the table is looked
 * up four times: in simplified Chinese, in a bare "zh" locale, in traditional Chinese and in
 * English.
 */
#include "features/goals/application/predefined_seed_l10n.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

struct SeedNameCase {
    int seedId;
    bool isNegative;
    // The expected texts are UTF-8 bytes, so the test converts them with fromUtf8 before
    // comparing.
    const char* simplified;
    const char* traditional;
    const char* english;
};

class PredefinedSeedNameTest : public ::testing::TestWithParam<SeedNameCase> {};

TEST_P(PredefinedSeedNameTest, NamesTheSideInEachLanguage) {
    const SeedNameCase& c = GetParam();
    EXPECT_EQ(PredefinedSeedL10n::getSeedName(test::simplified(), c.seedId, c.isNegative),
              QString::fromUtf8(c.simplified));
    // A locale with a language but neither script nor country must resolve to the simplified
    // names.
    EXPECT_EQ(
        PredefinedSeedL10n::getSeedName(lookupAppLocalizations({QStringLiteral("zh"), {}, {}}), c.seedId, c.isNegative),
        QString::fromUtf8(c.simplified));
    EXPECT_EQ(PredefinedSeedL10n::getSeedName(test::traditional(), c.seedId, c.isNegative),
              QString::fromUtf8(c.traditional));
    EXPECT_EQ(PredefinedSeedL10n::getSeedName(test::english(), c.seedId, c.isNegative), QString::fromUtf8(c.english));
}

// Seed 10 appears with both sides, so the flag alone must change the name. Ids 0, 11 and -1 lie
// just outside 1 to 10 and try both ends of the range.
INSTANTIATE_TEST_SUITE_P(Seeds, PredefinedSeedNameTest,
                         ::testing::Values(SeedNameCase{1, false, "护生", "護生", "Life-Saving"},
                                           SeedNameCase{2, true, "偷盗", "偷盜", "Stealing"},
                                           SeedNameCase{3, true, "邪淫", "邪淫", "Sexual misconduct"},
                                           SeedNameCase{7, false, "慎言", "慎言", "Meaningful"},
                                           SeedNameCase{8, true, "贪欲", "貪欲", "Covetousness"},
                                           SeedNameCase{10, false, "正见", "正見", "Worldview"},
                                           SeedNameCase{10, true, "邪见", "邪見", "Wrong view"},
                                           SeedNameCase{0, false, "", "", ""}, SeedNameCase{11, true, "", "", ""},
                                           SeedNameCase{-1, false, "", "", ""}));

}  // namespace
}  // namespace verdane
