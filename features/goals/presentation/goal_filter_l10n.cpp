/*
 * Looks up a filter's names in one table indexed by the filter's enum value and lets the
 * localization object pick the language. The short labels and the full names share this path; both
 * title methods build on getFullName, so a title carries the long name and not the chip's label.
 * The filter for all goals is handled before the lookup in both titles, since it adds no name.
 */
#include "features/goals/presentation/goal_filter_l10n.h"

namespace verdane {
namespace {

// One filter's row. The three positions in both arrays must keep the order in which goalFilterPick
// hands them to pick.
struct GoalFilterNames {
    // Simplified, Traditional, English.
    const char* label[3];
    const char* fullName[3];
};

// In the order of GoalFilter.
constexpr GoalFilterNames goalFilterNameTable[] = {
    {{"全部", "全部", "All"}, {"全部", "全部", "All"}},
    {{"护生", "護生", "Life-Saving"}, {"保护生命", "保護生命", "Protecting Life"}},
    {{"舍财", "捨財", "Generosity"}, {"尊重他人财物", "尊重他人財物", "Respecting Property"}},
    {{"守礼", "守禮", "Loyalty"}, {"尊重他人的伴侣关系", "尊重他人的伴侶關係", "Respecting Relationships"}},
    {{"诚语", "誠語", "Truthfulness"}, {"诚实言语", "誠實言語", "Telling the Truth"}},
    {{"和谐", "和諧", "Unifying"}, {"和谐言语", "和諧言語", "Bringing People Together"}},
    {{"柔语", "柔語", "Kindness"}, {"柔和言语", "柔和言語", "Kind Speech"}},
    {{"慎言", "慎言", "Meaningful"}, {"有意义语言", "有意義語言", "Meaningful Speech"}},
    {{"随喜", "隨喜", "Rejoicing"}, {"随喜他人的成功", "隨喜他人的成功", "Rejoicing in Others' Success"}},
    {{"同情", "同情", "Compassion"}, {"同情他人的不幸", "同情他人的不幸", "Empathy and Compassion"}},
    {{"正见", "正見", "Worldview"}, {"维持正确的世界观", "維持正確的世界觀", "Understanding Seeds"}},
    {{"已完成", "已完成", "Completed"}, {"已完成", "已完成", "Completed"}},
    {{"已删除", "已刪除", "Deleted"}, {"已删除", "已刪除", "Deleted"}},
};

// Takes arrays of exactly three names by reference, so an array of another length does not
// compile.
QString goalFilterPick(const AppLocalizations& texts, const char* const (&names)[3]) {
    return texts.pick(QString::fromUtf8(names[0]), QString::fromUtf8(names[1]), QString::fromUtf8(names[2]));
}

// The index is not checked: a new GoalFilter value needs its row at the same position, or the rows
// after it give the wrong names.
const GoalFilterNames& goalFilterNamesOf(GoalFilter filter) { return goalFilterNameTable[static_cast<int>(filter)]; }

}  // namespace

QString GoalFilterL10n::getLabel(GoalFilter filter, const AppLocalizations& texts) {
    return goalFilterPick(texts, goalFilterNamesOf(filter).label);
}

QString GoalFilterL10n::getFullName(GoalFilter filter, const AppLocalizations& texts) {
    return goalFilterPick(texts, goalFilterNamesOf(filter).fullName);
}

QString GoalFilterL10n::getPageTitle(GoalFilter filter, const AppLocalizations& texts) {
    if (filter == GoalFilter::all) {
        return texts.pick(QStringLiteral("目标"), QStringLiteral("目標"), QStringLiteral("Goals"));
    }
    // For the second row in English this gives "Goals - Protecting Life", though its chip reads
    // "Life-Saving".
    const QString name = getFullName(filter, texts);
    return texts.pick(QStringLiteral("目标-"), QStringLiteral("目標-"), QStringLiteral("Goals - ")) + name;
}

std::optional<QString> GoalFilterL10n::getPageTitleSuffix(GoalFilter filter, const AppLocalizations& texts) {
    if (filter == GoalFilter::all) {
        return std::nullopt;
    }
    // Both Chinese scripts share the dash without spaces, so one test for English is enough.
    const QString dash = texts.language() == TextLanguage::english ? QStringLiteral(" - ") : QStringLiteral("-");
    return dash + getFullName(filter, texts);
}

}  // namespace verdane
