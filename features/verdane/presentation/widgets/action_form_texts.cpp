/*
 * Gives the action forms their wording in Simplified Chinese, Traditional Chinese and English. The
 * widget passed in serves to find the language, and the variants stand in that order in each call,
 * so swapping two arguments would show the wrong script. The result is a plain string: text
 * already set on a label stays as it is until the caller asks again.
 */
#include "features/verdane/presentation/widgets/action_form_texts.h"

#include "core/localization/app_inline_text.h"

namespace verdane {

QString ActionFormTexts::contentLabel(const QWidget* c) {
    return appInlineText(c, "行为内容", "行為內容", "Action Content");
}
QString ActionFormTexts::contentHint(const QWidget* c) {
    return appInlineText(c, "我刚刚做了......", "我剛剛做了......", "I just did...");
}
QString ActionFormTexts::contentEmpty(const QWidget* c) {
    return appInlineText(c, "请输入行为内容", "請輸入行為內容", "Please enter action content");
}
// The limit of 150 is written into all three strings, so a change of the form's content limit has
// to be repeated here.
QString ActionFormTexts::contentTooLong(const QWidget* c) {
    return appInlineText(c, "行为内容不能超过150字", "行為內容不能超過150字",
                         "Action content must not exceed 150 characters");
}
QString ActionFormTexts::descriptionLabel(const QWidget* c) {
    return appInlineText(c, "行为详细描述（选填）", "行為詳細描述（選填）", "Description (optional)");
}
QString ActionFormTexts::descriptionHint(const QWidget* c) {
    return appInlineText(c, "补充说明此行为", "補充說明此行為", "Add details about this action");
}
QString ActionFormTexts::partnerLabel(const QWidget* c) {
    return appInlineText(c, "种子伙伴（选填）", "種子夥伴（選填）", "Seed Partner (optional)");
}
// Straight quotes need escaping inside the C++ literal; the Traditional text has corner brackets
// instead, and the English text has no quotes.
QString ActionFormTexts::partnerHint(const QWidget* c) {
    return appInlineText(c, "行为的作用对象，如\"同事\"、\"流浪猫\"", "行為的作用對象，如「同事」、「流浪貓」",
                         "Who this action affects, e.g. colleague, stray cat");
}
QString ActionFormTexts::positive(const QWidget* c) { return appInlineText(c, "正面行为", "正面行為", "Positive"); }
QString ActionFormTexts::negative(const QWidget* c) { return appInlineText(c, "负面行为", "負面行為", "Negative"); }
QString ActionFormTexts::seedsLabel(const QWidget* c) {
    return appInlineText(c, "关联种子", "關聯種子", "Related Seeds");
}
QString ActionFormTexts::seedsNone(const QWidget* c) {
    return appInlineText(c, "请选择种子", "請選擇種子", "Select seeds");
}
QString ActionFormTexts::seedCheck(const QWidget* c) {
    return appInlineText(c, "请至少选择一个种子", "請至少選擇一個種子", "Please select at least one seed");
}
QString ActionFormTexts::customSeedsLabel(const QWidget* c) {
    return appInlineText(c, "自定义种子", "自訂種子", "Custom Seeds");
}
QString ActionFormTexts::notSelected(const QWidget* c) { return appInlineText(c, "未选择", "未選擇", "Not selected"); }
QString ActionFormTexts::goalsLabel(const QWidget* c) {
    return appInlineText(c, "关联目标", "關聯目標", "Related Goals");
}
QString ActionFormTexts::selectedCount(const QWidget* c, int count) {
    // Plain digits without group separators: 1200 gives "1200" in each language.
    const QString n = QString::number(count);
    // Joined at run time because the number stands inside the Chinese sentences: 3 gives "已选择 3 个"
    // but "Selected 3". The spaces around the number belong to the literals.
    return AppLocalizations::of(c).pick(QStringLiteral("已选择 ") + n + QStringLiteral(" 个"),
                                        QStringLiteral("已選擇 ") + n + QStringLiteral(" 個"),
                                        QStringLiteral("Selected ") + n);
}
QString ActionFormTexts::cancel(const QWidget* c) { return appInlineText(c, "取消", "取消", "Cancel"); }
// Promises that the entries are still there, so a dialog that shows this must stay open with its
// values untouched.
QString ActionFormTexts::saveFailed(const QWidget* c) {
    return appInlineText(c, "暂时无法保存，已保留填写内容，请重试。", "暫時無法儲存，已保留填寫內容，請重試。",
                         "Could not save. Your entries are still here; please try again.");
}

}  // namespace verdane
