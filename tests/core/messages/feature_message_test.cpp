/*
 * Checks featureMessage, which uses a Simplified Chinese template as the key, finds the wording
 * for the catalogue's language and fills {p0}, {p1} and so on. Counts choose between singular and
 * plural wording, and errors given as arguments are put into words by featureError. An unknown
 * template comes back as it is, while a known one with missing or unusable arguments throws
 * ArgumentError.
 */
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/messages/feature_message.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

// The argument list mixes integers, doubles, strings, dates, null and exception pointers, each
// converted to a MessageArgument.
struct MessageCase {
    QString language;
    QString messageTemplate;
    std::vector<MessageArgument> arguments;
    QString expected;
};

TEST(FeatureMessage, FillsTheTemplateOfTheCurrentLanguage) {
    // The key must match exactly: one trailing space makes a known template unknown. Even zh_CN
    // may reword it, as 练习 becomes 践行. A double keeps its decimal, so 2.0 is not shown as 2, and
    // milliseconds are padded, so 12 reads .012.
    const MessageCase cases[] = {
        {"zh_CN", "确认 {p0} 条", {3}, "确认 3 条"},
        {"zh_TW", "确认 {p0} 条", {3}, "確認 3 筆"},
        {"en", "确认 {p0} 条", {3}, "Confirm 3 actions"},
        {"zh_CN", "完成练习 · {p0} 次按时记录", {4}, "完成践行 · 4 次按时记录"},
        {"en", "完成练习 · {p0} 次按时记录", {4}, "Practice completed · on-time entries: 4"},
        {"en", "已保存 {p0} 张。", {2}, "Saved 2 images. "},
        {"zh_TW", "开放：{p0}\n截止：{p1}", {"a", "b"}, "開放：a\n截止：b"},
        {"en", "{p0}{p1}\n可用余额：{p2} 点\n{p3}", {"x", "y", 7, "z"}, "xy\nAvailable balance: 7 points\nz"},
        {"en", "请求号：{p0}", {nullptr}, "Request ID: null"},
        {"en", "请求号：{p0}", {2.0}, "Request ID: 2.0"},
        {"en", "请求号：{p0}", {2.5}, "Request ID: 2.5"},
        {"zh_CN", "记录于 {p0}", {QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 12))}, "记录于 2026-03-05 07:08:09.012"},
        // An argument that looks like a placeholder is not filled again.
        {"en", "{p0} · {p1} · 第 {p2} 次", {"{p1}", "b", 2}, "{p1} · b · attempt 2"},
        // Unknown templates come back unchanged and ignore their arguments.
        {"en", "未知 {p0}", {1}, "未知 {p0}"},
        {"en", "确认 {p0} 条 ", {1}, "确认 {p0} 条 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(featureMessage(catalogueFor(c.language), c.messageTemplate, c.arguments), c.expected)
            << c.language.toStdString() << " " << c.messageTemplate.toStdString();
    }
}

TEST(FeatureMessage, CountsFollowTheLanguagesPluralRules) {
    // In English 1 takes the singular and 0 the plural, and the string "1" counts as the number.
    // In the row with three arguments the count is {p2}, so only that one affects the wording.
    const MessageCase cases[] = {
        {"en", "{p0} 条记录保存在本机，等待同步", {1}, "1 record saved on this device, awaiting sync"},
        {"en", "{p0} 条记录保存在本机，等待同步", {qint64(0)}, "0 records saved on this device, awaiting sync"},
        {"en", "{p0} 条记录保存在本机，等待同步", {3}, "3 records saved on this device, awaiting sync"},
        {"en", "{p0} 条记录保存在本机，等待同步", {"1"}, "1 record saved on this device, awaiting sync"},
        {"zh_CN", "{p0} 条记录保存在本机，等待同步", {1}, "1 条记录保存在本机，等待同步"},
        {"zh_TW", "{p0} 条记录保存在本机，等待同步", {1}, "1 筆記錄儲存在本機，等待同步"},
        // Two counts; texts beside them pass as they are.
        {"en", "{p0} 条行为 · {p1} 条承诺", {1, 2}, "Actions: 1 · commitments: 2"},
        {"en", "{p0} — {p1} · {p2} 条记录", {"{p1}", "May", 1}, "{p1} — May · 1 record"},
        {"en", "{p0}{p1}\n可用余额：{p2} 点\n{p3}", {"x", "y", 1, "z"}, "xy\nAvailable balance: 1 point\nz"},
        {"en", "确认 {p0} 条", {1}, "Confirm 1 action"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(featureMessage(catalogueFor(c.language), c.messageTemplate, c.arguments), c.expected)
            << c.language.toStdString() << " " << c.messageTemplate.toStdString();
    }
    // The second count is missing, so there is no number to choose a wording by.
    EXPECT_THROW(featureMessage(catalogueFor("en"), "{p0} 条行为 · {p1} 条承诺", {1}), ArgumentError);
    // A count given as text must read as a number.
    EXPECT_THROW(featureMessage(catalogueFor("en"), "{p0} 条记录保存在本机，等待同步", {"several"}), ArgumentError);
}

TEST(FeatureMessage, ErrorArgumentsAreShownThroughFeatureError) {
    // Template and error are translated separately and then joined, so both halves of the sentence
    // follow the catalogue's language.
    const auto error = std::make_exception_ptr(ServerException(QStringLiteral("服务器内部错误")));
    EXPECT_EQ(featureMessage(catalogueFor("zh_CN"), "保存失败：{p0}", {error}), "保存失败：服务器内部错误");
    EXPECT_EQ(featureMessage(catalogueFor("en"), "保存失败：{p0}", {error}), "Couldn't save: Internal server error");
    // The type prefix of a StateError must not show up inside the sentence.
    const auto state = std::make_exception_ptr(StateError(QStringLiteral("请求失败")));
    EXPECT_EQ(featureMessage(catalogueFor("zh_TW"), "操作失败：{p0}", {state}), "操作失敗：請求失敗");
}

// One value for two placeholders is refused, where v149Text would leave the gap visible.
TEST(FeatureMessage, TooFewArgumentsIsACallerError) {
    EXPECT_THROW(featureMessage(catalogueFor("en"), "开放：{p0}\n截止：{p1}", {"a"}), ArgumentError);
}

}  // namespace
}  // namespace verdane
