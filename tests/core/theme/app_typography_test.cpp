/*
 * Checks that text styled by role follows the scale and bold setting published on a widget above
 * it. The first test styles a label under data already in place; the second changes the data or
 * the parent afterwards and expects the existing label to catch up without being styled again.
 */
#include "core/theme/app_media_data.h"
#include "core/theme/app_typography.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

AppMediaData media(double scale, bool bold) {
    AppMediaData data;
    data.textScale = scale;
    data.boldText = bold;
    return data;
}

TEST(AppTypographyTest, StyledTextFollowsTheMediaDataAboveIt) {
    struct Case {
        AppTextStyle style;
        AppTextStyleChange change;
        AppMediaData media;
        int pixelSize;
        int weight;
    };
    // Sizes are scaled and then rounded to whole pixels: 14 x 1.3 = 18.2 gives 18. The bold
    // setting lifts titleMedium to Bold, and the last row replaces size and weight for one label.
    const std::vector<Case> cases{
        {AppTextStyle::bodyMedium, {}, media(1.0, false), 14, QFont::Normal},
        {AppTextStyle::bodyMedium, {}, media(1.3, false), 18, QFont::Normal},
        {AppTextStyle::labelSmall, {}, media(1.8, false), 20, QFont::Medium},
        {AppTextStyle::titleMedium, {}, media(1.0, true), 16, QFont::Bold},
        {AppTextStyle::labelMedium,
         {.size = 11.0, .weight = int(QFont::DemiBold)},
         media(1.0, false),
         11,
         QFont::DemiBold},
    };
    for (const Case& c : cases) {
        QWidget root;
        AppMediaData::publish(&root, c.media);
        auto* label = new QLabel(&root);
        setAppTextStyle(label, c.style, c.change);
        EXPECT_EQ(label->font().pixelSize(), c.pixelSize) << int(c.style);
        EXPECT_EQ(label->font().weight(), c.weight) << int(c.style);
    }
}

TEST(AppTypographyTest, APreferenceChangeOrANewParentRestylesExistingText) {
    QWidget root;
    AppMediaData::publish(&root, media(1.0, false));
    auto* layout = new QVBoxLayout(&root);
    auto* label = new QLabel;  // styled before it has a parent
    setAppTextStyle(label, AppTextStyle::bodyLarge);
    AppMediaData::publish(&root, media(1.5, false));
    // Adding to the layout makes root the label's parent, and that alone has to bring in the 1.5
    // published earlier: 16 x 1.5 = 24.
    layout->addWidget(label);
    EXPECT_EQ(label->font().pixelSize(), 24);
    AppMediaData::publish(&root, media(0.9, true));
    // 16 x 0.9 = 14.4, which rounds to 14.
    EXPECT_EQ(label->font().pixelSize(), 14);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
}

}  // namespace
}  // namespace verdane
