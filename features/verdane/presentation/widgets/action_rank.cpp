/*
 * Maps a rank to its letter, colour and localized text, and sizes the squares of the rank picker.
 * A missing rank counts as 0 and so takes the default cases.
 */
#include "features/verdane/presentation/widgets/action_rank.h"

#include "core/localization/app_inline_text.h"

#include <algorithm>
#include <cmath>

namespace verdane {

QString ActionRank::letter(std::optional<int> rank) {
    switch (rank.value_or(0)) {
        case 1:
            return QStringLiteral("S");
        case 2:
            return QStringLiteral("A");
        case 3:
            return QStringLiteral("B");
        case 4:
            return QStringLiteral("C");
        default:
            return {};
    }
}

QColor ActionRank::color(std::optional<int> rank) {
    switch (rank.value_or(0)) {
        case 1:
            return QColor(0xFF, 0xB3, 0x00);  // amber
        case 2:
            return QColor(0x1E, 0x88, 0xE5);  // blue
        case 3:
            return QColor(0x43, 0xA0, 0x47);  // green
        default:
            return QColor(0x9E, 0x9E, 0x9E);  // grey
    }
}

QString ActionRank::fieldText(const QWidget* context, std::optional<int> rank) {
    if (!rank) {
        return appInlineText(context, "评级", "評級", "Rank");
    }
    const QString l = letter(rank);
    return AppLocalizations::of(context).pick(l + QStringLiteral("级"), l + QStringLiteral("級"),
                                              QStringLiteral("Rank ") + l);
}

// The side grows with the text scale but is at least 70, and 36 stands for three gaps of 12. At
// scale 1 the side is max(70, 56) = 70 and a row of four needs 316: a screen of 440 leaves 360 -
// 40 = 320 and gets four, one of 400 leaves 280 and gets two.
ActionRankPickerLayout ActionRankPickerLayout::compute(double screenWidth, double textScale) {
    ActionRankPickerLayout layout;
    layout.side = std::max(70, int(std::lround(32 * textScale + 24)));
    const double available = std::clamp(screenWidth - 80, 0.0, 400.0) - 40;
    layout.perRow = available >= 4 * layout.side + 36 ? 4 : 2;
    return layout;
}

}  // namespace verdane
