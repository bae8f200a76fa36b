/*
 * Turns a seed id, a side and the catalogue's variant into a display name by indexing a fixed
 * table. Row order is id order and each side lists its spellings in the order the column function
 * numbers them, so table and function must change together.
 */
#include "features/goals/application/predefined_seed_l10n.h"

namespace verdane {
namespace {

struct PredefinedSeedNames {
    const char* positive[3];
    const char* negative[3];
};

// Simplified, Traditional, English.
constexpr PredefinedSeedNames predefinedSeedNameTable[] = {
    {{"护生", "護生", "Life-Saving"}, {"杀生", "殺生", "Killing"}},
    {{"舍财", "捨財", "Generosity"}, {"偷盗", "偷盜", "Stealing"}},
    {{"守礼", "守禮", "Loyalty"}, {"邪淫", "邪淫", "Sexual misconduct"}},
    {{"诚语", "誠語", "Truthfulness"}, {"妄语", "妄語", "False speech"}},
    {{"和谐", "和諧", "Unifying"}, {"两舌", "兩舌", "Divisive speech"}},
    {{"柔语", "柔語", "Kindness"}, {"恶口", "惡口", "Harsh speech"}},
    {{"慎言", "慎言", "Meaningful"}, {"绮语", "綺語", "Idle chatter"}},
    {{"随喜", "隨喜", "Rejoicing"}, {"贪欲", "貪欲", "Covetousness"}},
    {{"同情", "同情", "Compassion"}, {"嗔恚", "嗔恚", "Ill will"}},
    {{"正见", "正見", "Worldview"}, {"邪见", "邪見", "Wrong view"}},
};

// Gives the index into both `positive` and `negative`. `en` leaves the switch by `break`, so the
// return below it also serves any value without a case.
int predefinedSeedColumn(AppLocalizations::Variant variant) {
    switch (variant) {
        case AppLocalizations::Variant::zh:
        case AppLocalizations::Variant::zhCn:
            return 0;
        case AppLocalizations::Variant::zhTw:
            return 1;
        case AppLocalizations::Variant::en:
            break;
    }
    return 2;
}

}  // namespace

QString PredefinedSeedL10n::getSeedName(const AppLocalizations& localizations, int seedId, bool isNegative) {
    if (seedId < 1 || seedId > 10) {
        return {};
    }
    // The range check above keeps this index within the ten rows. Id 2 with zhTw and `isNegative`
    // reads row 1, column 1 of the negatives: "偷盜".
    const PredefinedSeedNames& names = predefinedSeedNameTable[seedId - 1];
    const int column = predefinedSeedColumn(localizations.variant());
    return QString::fromUtf8(isNegative ? names.negative[column] : names.positive[column]);
}

}  // namespace verdane
