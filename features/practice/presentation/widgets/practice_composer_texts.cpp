/*
 * Words the composer's title, notices, section labels and tooltips in the language of the widget
 * passed as `context`. Fixed phrases go through appInlineText with simplified Chinese, traditional
 * Chinese and English, in that order; phrases with a value in them are put together per language
 * and chosen with pick(). The functions keep no state, so a caller gets new wording only by asking
 * again.
 */
#include "features/practice/presentation/widgets/practice_composer_texts.h"

#include "core/localization/app_inline_text.h"
#include "features/practice/domain/practice_time.h"

namespace verdane {

QString practiceComposerTitle(const QWidget* context, bool appending) {
    return appending ? appInlineText(context, "追加ziz记录", "追加duz記錄", "Add to Var-iruzu Rido entry")
                     : appInlineText(context, "新增ziz记录", "新增duz記錄", "New Var-iruzu Rido entry");
}

// The whole phrase is built for each language because the word order differs: the Chinese texts
// put the time first, the English one puts it last.
QString practiceOpensAtText(const QWidget* context, qint64 openingTime) {
    const QString time = practiceTime(AppLocalizations::of(context), openingTime);
    return AppLocalizations::of(context).pick(time + QStringLiteral(" 开放填写"), time + QStringLiteral(" 開放填寫"),
                                              QStringLiteral("Available from ") + time);
}

// Only the notYetOpen notice uses the opening time; the other kinds have fixed texts.
QString practiceComposerNoticeText(const QWidget* context, const PracticeComposerNotice& notice) {
    switch (notice.kind) {
        case PracticeComposerNotice::Kind::notYetOpen:
            return practiceOpensAtText(context, notice.openingTime);
        case PracticeComposerNotice::Kind::seedCycleOrigin:
            return appInlineText(context, "请从本轮的具体安排开始填写，不要更换原安排。",
                                 "請從本輪的具體安排開始填寫，不要更換原安排。",
                                 "Choose a session in this round to record. Keep its original session identity.");
        // Leaves the switch for the return below it, which also keeps the function returning a
        // text for a value outside the enum.
        case PracticeComposerNotice::Kind::customOrigin:
            break;
    }
    return appFeatureText(context, QStringLiteral("请从自定义计划的具体安排开始填写"));
}

// A type that is neither positive nor negative gets the neutral "Action" here, whereas
// practicePolarityName calls it negative. The strings are compared exactly, so "positive" in lower
// case is neutral too.
QString practiceActionSectionLabel(const QWidget* context, const QString& type) {
    if (type == QLatin1String("POSITIVE")) {
        return appInlineText(context, "正面行为", "正面行為", "Positive action");
    }
    if (type == QLatin1String("NEGATIVE")) {
        return appInlineText(context, "负面行为", "負面行為", "Negative action");
    }
    return appInlineText(context, "行为", "行為", "Action");
}

QString practiceCommitmentSectionLabel(const QWidget* context) {
    return appInlineText(context, "承诺", "承諾", "Commitment");
}

QString practiceRemoveActionTooltip(const QWidget* context) {
    return appInlineText(context, "移除行为", "移除行為", "Remove action");
}

QString practiceRemoveCommitmentTooltip(const QWidget* context) {
    return appInlineText(context, "移除承诺", "移除承諾", "Remove commitment");
}

// Names what a press will do, not the present state: an expanded section offers "Collapse".
QString practiceToggleTooltip(const QWidget* context, bool expanded) {
    return expanded ? appInlineText(context, "收起", "收起", "Collapse")
                    : appInlineText(context, "展开填写", "展開填寫", "Edit section");
}

QString practicePolarityName(const QWidget* context, const QString& type) {
    return type == QLatin1String("POSITIVE") ? appInlineText(context, "正面行为", "正面行為", "Positive action")
                                             : appInlineText(context, "负面行为", "負面行為", "Negative action");
}

// With a count of 3 the English text is "Selected 3". The Chinese texts need a measure word after
// the number, so each language is assembled separately.
QString practiceSelectedCountText(const QWidget* context, int count) {
    const QString n = QString::number(count);
    return AppLocalizations::of(context).pick(QStringLiteral("已选择 ") + n + QStringLiteral(" 个"),
                                              QStringLiteral("已選擇 ") + n + QStringLiteral(" 個"),
                                              QStringLiteral("Selected ") + n);
}

}  // namespace verdane
