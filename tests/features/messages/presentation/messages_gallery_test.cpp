// Pictures of the messages and personal pages for a reviewer, in the light,
// dark and liquid-glass themes, under build/gallery.
#include "core/diagnostics/diagnostic_store.h"
#include "features/messages/presentation/pages/analysis_result_view.h"
#include "features/messages/presentation/pages/business_email_page.h"
#include "features/messages/presentation/pages/message_compose_page.h"
#include "features/messages/presentation/pages/message_thread_page.h"
#include "features/messages/presentation/pages/notifications_page.h"
#include "features/personal/presentation/pages/seed_partner_settings_page.h"
#include "features/personal/presentation/pages/seed_partners_page.h"
#include "features/personal/presentation/pages/shared_seed_action_page.h"
#include "features/personal/presentation/pages/user_memory_page.h"
#include "messages_views_fixture.h"
#include "tests/support/gallery.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace verdane {
namespace {

using test::await;

// Fills the fake service with one set of records for user u1, then shows page after page and saves
// what the window draws as PNG files. seed() has to run before the first picture(): the pages show
// what it stored, and threadId_ is empty until it has run. The state is shared by all the
// pictures, so the test changes it for the empty inbox and the refused send only after the themed
// pictures are done.
class MessagesGalleryTest : public test::MessagesViewsTest {
protected:
    void seed() {
        const QString threadId = conversation("Sync stops halfway");
        await(repository()->sendMessage(QStringLiteral("message:") + threadId, {}, QStringLiteral("It happens on **every** sync."),
                                        std::nullopt, threadId));
        // Read back only now, after the conversation and the reply exist. setState() replaces the
        // whole "messages" value, so a copy taken earlier would wipe them out again.
        Json state = service().state(QStringLiteral("messages"));
        Json& mine = state["u1"];
        // Only the thread record is added, with no messages under it. That is enough for a row in
        // the inbox, and the thread picture opens threadId_ instead.
        mine["threads"]["closed"] = Json{{"threadId", "closed"}, {"subject", "Old question"}, {"status", "CLOSED"},
                                         {"canReply", false}, {"unreadCount", 0}, {"updatedAt", 1700000000000}};
        // readAt is set, one second after createdAt, so this row is drawn as read. The targetId is
        // the key stored under "llm_results" below and the id the analysis result picture opens.
        mine["notifications"].push_back(Json{{"notificationId", "analysis"}, {"title", "zavoDaily 已生成"},
                                             {"message", "今天的分析已经生成。"}, {"createdAt", 1765000000000},
                                             {"readAt", 1765000001000}, {"targetType", "AI_INVOCATION"}, {"targetId", "inv-1"}});
        service().setState(QStringLiteral("messages"), state);
        service().setState(QStringLiteral("llm_results"),
                           Json{{"inv-1", {{"output", "## 今日总结\n\n- 早起读书 30 分钟\n- 帮同事解决问题"},
                                           {"analysisMode", "DAILY"}, {"analysisActionCount", 5},
                                           {"analysisInputCutoffAt", 1765000000000}, {"chargedAmount", 0}}}});
        // One value serves the partner, memory, shared record and preference pictures. The key
        // "rec 1" contains a space and must stay equal to the id given to SharedSeedActionPage.
        // The offset of 30600000 ms is 8.5 hours.
        service().setState(QStringLiteral("personal"),
                           Json{{"u1", {{"partners", Json::array({"u2"})},
                                        {"settings", {{"defaultSendPermission", "NOTICE"}, {"receiveNotifications", true}, {"version", 1}}},
                                        {"memory", {{"enabled", true}, {"available", true}, {"vipEligible", true},
                                                    {"facts", Json::array({Json{{"id", "f1"}, {"text", "喜欢早起跑步"}},
                                                                           Json{{"id", "f2"}, {"text", "正在学习日语"}}})},
                                                    {"instructions", "不要再提旧工作"}, {"version", 3}}},
                                        {"shared", {{"rec 1", {{"title", "帮邻居搬家"}, {"timestamp", 1765000000000},
                                                               {"description", "周末帮邻居把家具搬上五楼。"},
                                                               {"seedNames", Json::array({"布施"})},
                                                               {"customSeedNames", Json::array({"耐心"})},
                                                               {"goalTitles", Json::array({"每周一件好事"})}}}}},
                                        {"preference", {{"enabled", true}, {"administratorEnabled", true}, {"generationOffsetMs", 30600000}}},
                                        {"next", 1}}}});
        threadId_ = threadId;
    }
    // The name and the theme form the file name, so picture(page, "inbox", classicDark) writes
    // messages-inbox-dark.png. A name used twice in one theme would overwrite the earlier picture.
    void picture(QWidget* page, const QString& name, AppThemePreset preset) {
        show(page, preset, {900, 720});
        // The condition is never true, so the event loop runs for the full timeout. The pages have
        // no common sign of being loaded that could be waited for here, and the result is ignored
        // on purpose.
        test::spinUntil([] { return false; }, 700);
        test::viewsSettled();
        // Whatever is not one of the two classic presets is called "glass". Another preset in the
        // loop needs its own name here, or its pictures replace the glass ones.
        const QString theme = preset == AppThemePreset::classicLight   ? QStringLiteral("light")
                              : preset == AppThemePreset::classicDark ? QStringLiteral("dark")
                                                                      : QStringLiteral("glass");
        // save() returns false when the file cannot be written. As an EXPECT, this fails the test
        // but still lets the remaining pictures be made.
        EXPECT_TRUE(window_->widget.grab().save(test::galleryFolder() + QStringLiteral("/messages-") + name +
                                                QStringLiteral("-") + theme + QStringLiteral(".png")));
    }
    QString threadId_;
};

TEST_F(MessagesGalleryTest, RendersTheMessagesAndPersonalPages) {
    seed();
    for (const AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::classicDark, AppThemePreset::liquidGlassLight}) {
        picture(new NotificationsPage(container()), QStringLiteral("inbox"), preset);
        picture(new MessageThreadPage(container(), threadId_), QStringLiteral("thread"), preset);
        // Held in a local because the draft id and the report passed to the composer must come
        // from the same diagnostic.
        auto diagnostic = SupportDiagnostic::recent(*container().read(diagnosticStoreProvider));
        picture(new MessageComposePage(container(), {.initialSubject = QStringLiteral("应用问题报告"),
                                                     .draftId = diagnostic.draftId(),
                                                     .diagnostic = diagnostic,
                                                     .diagnosticUserId = QStringLiteral("u1")}),
                QStringLiteral("compose-diagnostic"), preset);
        picture(new BusinessEmailPage(container()), QStringLiteral("business-email"), preset);
        picture(new AnalysisResultView(container(), QStringLiteral("inv-1")), QStringLiteral("analysis-result"), preset);
        picture(new AnalysisPreferencePage(container()), QStringLiteral("analysis-preference"), preset);
        // The same page is drawn in both of its modes, under two names so that the second does not
        // overwrite the first.
        picture(new SeedPartnersPage(container(), false), QStringLiteral("partners"), preset);
        picture(new SeedPartnersPage(container(), true), QStringLiteral("partners-pick"), preset);
        picture(new SeedPartnerSettingsPage(container()), QStringLiteral("partner-settings"), preset);
        picture(new UserMemoryPage(container()), QStringLiteral("memory"), preset);
        picture(new SharedSeedActionPage(container(), QStringLiteral("rec 1")), QStringLiteral("shared-record"), preset);
    }
    // The containers stay present but empty, so the inbox has no rows to show. This comes after
    // the loop because the themed pictures need the seeded records.
    service().setState(QStringLiteral("messages"), Json{{"u1", {{"threads", Json::object()}, {"messages", Json::object()},
                                                                {"sent", Json::object()}, {"attachments", Json::object()},
                                                                {"notifications", Json::array()}, {"next", 1}}}});
    picture(new NotificationsPage(container()), QStringLiteral("inbox-empty"), AppThemePreset::classicLight);
    service().script({.method = "POST", .path = "/api/messages/threads", .times = 1, .status = 400,
                      .envelope = test::Envelope{.code = 400, .message = "内容不合规", .errorCode = "MESSAGE_INVALID"}});
    // picture() cannot be used here, since the form has to be filled in and sent between showing
    // the page and grabbing it.
    auto* rejected = new MessageComposePage(container(), {});
    show(rejected, AppThemePreset::classicLight, {900, 720});
    ASSERT_TRUE(test::spinUntil([&] { return !rejected->busy(); }));
    rejected->findChild<QLineEdit*>("message-subject")->setText(QStringLiteral("无法同步"));
    rejected->findChild<QPlainTextEdit*>("message-body")->setPlainText(QStringLiteral("同步停在一半。"));
    // Waiting for the send to finish puts the refusal on the page before the window is grabbed.
    await(rejected->send());
    test::viewsSettled();
    EXPECT_TRUE(window_->widget.grab().save(test::galleryFolder() + QStringLiteral("/messages-compose-rejected-light.png")));
}

}  // namespace
}  // namespace verdane
