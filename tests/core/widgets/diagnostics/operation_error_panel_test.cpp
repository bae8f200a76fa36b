// What the operation error panel says for each kind of failure.
#include "core/error/app_exceptions.h"
#include "core/network/api/user_api_exception.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Packs the exception into an exception_ptr without a throw. Message, code and status are the same
// for each call, so a difference in what the panel shows comes from data alone.
std::exception_ptr refusal(Json data) {
    return std::make_exception_ptr(UserApiException(
        QStringLiteral("标题不能为空"),
        {.errorCode = QStringLiteral("VALIDATION_FAILED"), .statusCode = 400, .data = std::move(data)}));
}

// The message is filler; the expectations below depend on the paths.
Json fields(std::initializer_list<const char*> names) {
    Json list = Json::array();
    for (const char* name : names) {
        list.push_back({{"field", name}, {"message", "x"}});
    }
    return list;
}

QString textOf(const OperationErrorPanel& panel, const char* name) {
    const auto* label = panel.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

struct PanelCase {
    const char* name;
    std::exception_ptr error;
    const char* hint;    // "<none>" when absent
    const char* fields;  // "<none>" when absent
};

// The field line lists labels in the order the paths arrive, with each path cut at its first dot
// or bracket: recordedAt, name.first, other gives 记录时间、标签名称, where other has no label and drops
// out. When no path maps, the line is absent. Recovery codes match by exact case, so edit_input
// gives no hint.
TEST(OperationErrorPanelTest, HintAndFieldLinesForEachFailure) {
    const PanelCase cases[] = {
        {"refresh advice with title and tags",
         refusal({{"recovery", "REFRESH_STATE"}, {"fieldErrors", fields({"title", "tagIds[0]"})}}), "下拉可刷新",
         "需要检查：标题（可选）、标签"},
        {"one label for repeated paths",
         refusal({{"recovery", "EDIT_INPUT"}, {"fieldErrors", fields({"content", "content.length", "content"})}}),
         "修改后保存，联网时会自动同步。", "需要检查：内容"},
        {"name and recordedAt", refusal({{"fieldErrors", fields({"recordedAt", "name.first", "other"})}}), "<none>",
         "需要检查：记录时间、标签名称"},
        {"no field maps", refusal({{"recovery", "RETRY_READ"}, {"fieldErrors", fields({"unknown", "x.y"})}}), "<none>",
         "<none>"},
        {"contact admin", refusal({{"recovery", "CONTACT_ADMIN"}}), "如有疑问，请联系课程管理员。", "<none>"},
        {"sign in again", refusal({{"recovery", "REAUTHENTICATE"}}), "登录后可同步灵感", "<none>"},
        {"review cost", refusal({{"recovery", "REVIEW_COST"}}), "费用以确认时的报价为准", "<none>"},
        {"recover original", refusal({{"recovery", "RECOVER_ORIGINAL"}}), "上次操作结果待确认，原请求与正文已保留。", "<none>"},
        {"update client", refusal({{"recovery", "UPDATE_CLIENT"}}), "请更新客户端，原稿与原请求会保留。", "<none>"},
        {"lower-case code is unknown", refusal({{"recovery", "edit_input"}}), "<none>", "<none>"},
        {"data that is no object", refusal(Json::array({1, 2})), "<none>", "<none>"},
        {"network failure", std::make_exception_ptr(NetworkException(QStringLiteral("网络不可用"))), "<none>",
         "<none>"},
        {"server failure",
         std::make_exception_ptr(ServerException(QStringLiteral("服务器错误"),
                                                 {.code = 500, .errorCode = std::nullopt, .data = std::nullopt})),
         "<none>", "<none>"},
    };
    for (const PanelCase& c : cases) {
        QWidget root;
        // The locale is set before the panel exists, so the child inherits Chinese by the time it
        // builds its texts.
        root.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        // An empty callback stands for no retry action, which is why the button must be missing
        // further down.
        OperationErrorPanel panel(c.error, {}, &root);
        EXPECT_EQ(textOf(panel, "operation-error-hint"), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_EQ(textOf(panel, "operation-error-fields"), QString::fromUtf8(c.fields)) << c.name;
        EXPECT_FALSE(textOf(panel, "diagnostic-error-text").isEmpty()) << c.name;
        EXPECT_EQ(panel.findChild<QPushButton*>(QStringLiteral("operation-error-retry")), nullptr) << c.name;
    }
}

TEST(OperationErrorPanelTest, MessageIsSelectableAndRetryRunsTheAction) {
    QWidget root;
    root.setLocale(QLocale(QLocale::English));
    int retries = 0;
    // Declared after root, the panel is destroyed first and leaves its parent. In the other order
    // root would delete a stack object as its child.
    OperationErrorPanel panel(
        refusal({{"recovery", "REFRESH_STATE"}, {"fieldErrors", fields({"title"})}}), [&] { ++retries; }, &root);
    root.show();
    const auto* message = panel.findChild<QLabel*>(QStringLiteral("diagnostic-error-text"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(textOf(panel, "operation-error-hint"), QStringLiteral("Pull down to refresh"));
    EXPECT_EQ(textOf(panel, "operation-error-fields"), QStringLiteral("Please check: Title (optional)"));

    auto* retry = panel.findChild<QPushButton*>(QStringLiteral("operation-error-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    // The refresh glyph of the application's own symbol font, not the desktop style's icon.
    EXPECT_EQ(retry->icon().pixmap(18).toImage(),
              verdaneGlyphIcon(refreshCodePoint, AppTheme::of(retry)->scheme.primary).pixmap(18).toImage());
    // Two clicks must count twice: the panel keeps its callback and button usable after the first
    // run.
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 2);
}

TEST(OperationErrorPanelTest, FieldPathsBecomeLabelKeysOnce) {
    // tagIds[2].id and tagIds both reduce to tagIds, so five paths give four keys, in the order of
    // first appearance.
    EXPECT_EQ(OperationErrorPanel::fieldLabelKeys({"tagIds[2].id", "title.zh", "tagIds", "name", "recordedAt"}),
              (QStringList{"tags", "title", "tagName", "recordedTime"}));
    // These paths have nothing before their first dot or bracket, so no label matches; .title does
    // not fall back to title.
    EXPECT_TRUE(OperationErrorPanel::fieldLabelKeys({"", ".title", "[0]"}).isEmpty());
}

}  // namespace
}  // namespace verdane
