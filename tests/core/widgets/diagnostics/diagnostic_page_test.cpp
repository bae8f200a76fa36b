// The diagnostics page driven with QTest against the local test service: the
// check and its rows, copy, save, clear, the technical records, the support
// action and the connection-help entry.
#include "core/widgets/diagnostics/diagnostic_entry.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"
#include "core/widgets/diagnostics/diagnostic_record_view.h"
#include "core/widgets/diagnostics/diagnostic_support_action.h"
#include "tests/core/widgets/diagnostics/diagnostic_page_fixture.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Works on the same store as the page, so an event can be there before the page opens or arrive
// while a widget is already showing.
class DiagnosticPageTest : public DiagnosticPageFixture {
protected:
    // Stores a failure stamped with the current time and returns it for comparison with what is
    // shown. The fresh id keeps events apart even when their code, method and route are the same.
    NetworkDiagnostic storedEvent(const QString& code, const QString& method = QStringLiteral("GET"),
                                  const QString& route = QStringLiteral("/api/goals/*")) {
        NetworkDiagnostic event{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                .at = QDateTime::currentDateTime(),
                                .code = code,
                                .method = method,
                                .route = route};
        store->add(event);
        return event;
    }
};

TEST_F(DiagnosticPageTest, BeforeACheckItInvitesOne) {
    showPage();
    EXPECT_EQ(text("diagnostic-summary"), QStringLiteral("遇到连接问题？"));
    EXPECT_EQ(text("diagnostic-detail"), QStringLiteral("无需登录即可检查连接。"));
    // The label carries its icon as a number in the "glyph" property, so the test can tell which
    // icon is shown without comparing pixels.
    EXPECT_EQ(find<QLabel>("diagnostic-summary-icon")->property("glyph").toUInt(),
              quint32(diagnosticIcons::travelExplore));
    // The heading exists from the start and is merely hidden, so the lookup finds it before any
    // check has run.
    EXPECT_FALSE(find("diagnostic-results-heading")->isVisible());
    EXPECT_EQ(find<QPushButton>("diagnostic-run")->text(), QStringLiteral("检查连接"));
    // The kinds the theme draws: copy is the main action, the check and the support report are outlined.
    EXPECT_EQ(find<QPushButton>("diagnostic-copy")->property("buttonRole"), QStringLiteral("filled"));
    EXPECT_EQ(find<QPushButton>("diagnostic-run")->property("buttonRole"), QStringLiteral("outlined"));
    EXPECT_EQ(find<QPushButton>("diagnostic-report-support")->property("buttonRole"), QStringLiteral("outlined"));
}

TEST_F(DiagnosticPageTest, RunsACheckAndShowsEachStep) {
    DiagnosticPage* page = showPage();
    click("diagnostic-run");
    // The running state has to be read here, before waitForCheck lets the check finish.
    EXPECT_TRUE(page->check().running);
    EXPECT_EQ(find<QPushButton>("diagnostic-run")->text(), QStringLiteral("检查中…"));
    EXPECT_FALSE(find<QPushButton>("diagnostic-run")->isEnabled());
    // Clearing is locked during a check just as starting a second one is.
    EXPECT_FALSE(find<QPushButton>("diagnostic-clear")->isEnabled());
    EXPECT_EQ(text("diagnostic-summary"), QStringLiteral("正在检查连接…"));
    waitForCheck(page);
    EXPECT_EQ(page->checkState(), QStringLiteral("passed"));
    EXPECT_EQ(text("diagnostic-summary"), QStringLiteral("当前连接正常"));
    // One row for each step in the order they run: finding the address, connecting, then the
    // service's answer. Comparing the whole list also catches an extra or a missing row.
    EXPECT_EQ(resultLabels(), (QStringList{"找到服务器地址 · 正常", "连接到服务器 · 正常", "应用服务响应 · 正常"}));
    EXPECT_TRUE(find("diagnostic-checked-at")->isVisible());
    EXPECT_TRUE(text("diagnostic-checked-at").startsWith(QStringLiteral("检查时间 · ")));
    EXPECT_TRUE(find<QPushButton>("diagnostic-run")->isEnabled());
    EXPECT_EQ(find<QLabel>("diagnostic-summary-icon")->property("glyph").toUInt(),
              quint32(diagnosticIcons::checkCircle));
}

TEST_F(DiagnosticPageTest, GivesAdviceForEachFailedStep) {
    struct Case {
        const char* name;
        std::optional<Script> script;
        bool closed;
        QString state;
        QString failedRow;
        QString advice;
    };
    // The first three cases reach the service and fail at the ping: a 404, a 503 and a reply whose
    // data is an empty object mark the same row but give different advice. The last aims at a
    // closed port, so the failing row is the connection itself.
    const QList<Case> cases = {
        {"no ping on the service", Script{.path = "/api/diagnostics/ping", .status = 404, .body = "{}"}, false,
         "attention", "应用服务响应 · 需留意",
         "服务器有响应，但暂不支持这项检查。请复制报告联系技术支持，不必重新登录。"},
        {"service failing", Script{.path = "/api/diagnostics/ping", .status = 503, .body = "{}"}, false, "attention",
         "应用服务响应 · 需留意", "服务暂时未能正常响应。请稍后重试；若持续发生，复制报告联系技术支持。"},
        {"unreadable ping", Script{.path = "/api/diagnostics/ping", .envelope = Envelope{.data = Json::object()}},
         false, "attention", "应用服务响应 · 需留意", "收到的响应无法识别。请复制报告，由技术支持检查网络或服务。"},
        {"closed port", std::nullopt, true, "attention", "连接到服务器 · 需留意",
         "本次未能完成。可尝试切换网络；若仍有问题，复制报告联系技术支持。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before script(), so that each case starts without the reply scripted for the one
        // before.
        service().reset();
        if (c.script) {
            service().script(*c.script);
        }
        DiagnosticPage* page = showPage(c.closed ? std::optional(closedPort()) : std::nullopt);
        click("diagnostic-run");
        waitForCheck(page);
        EXPECT_EQ(page->checkState(), c.state);
        // Looks only for the failing row, whatever the other steps show, and prints the rows that
        // were found when it is missing.
        EXPECT_TRUE(resultLabels().contains(c.failedRow)) << resultLabels().join(" | ").toStdString();
        QStringList advice;
        for (const QLabel* label : root->findChildren<QLabel*>(QStringLiteral("diagnostic-result-advice"))) {
            advice << label->text();
        }
        EXPECT_TRUE(advice.contains(c.advice)) << advice.join(" | ").toStdString();
        EXPECT_EQ(text("diagnostic-summary"), QStringLiteral("连接检查发现问题"));
    }
}

TEST_F(DiagnosticPageTest, CopiesTheReportOrSaysWhyNot) {
    DiagnosticPage* page = showPage();
    click("diagnostic-run");
    waitForCheck(page);
    click("diagnostic-copy");
    const Json report = *json::parse(copied);
    EXPECT_EQ(report["reportKind"], "connection-diagnostics");
    EXPECT_EQ(report["connectionCheck"]["state"], "passed");
    EXPECT_EQ(report["connectionCheck"]["events"].size(), 3u);
    // A successful copy leaves no message, so the one expected below can only come from the
    // refused copy.
    EXPECT_FALSE(page->message());

    // The page asks the clipboard callback anew for each copy, so the same page now meets a
    // failure.
    clipboardWorks = false;
    click("diagnostic-copy");
    EXPECT_EQ(text("diagnostic-message"), QStringLiteral("无法复制，请重试或选择“另存为文件”。"));
    // A failed copy has to end the busy state as well.
    EXPECT_FALSE(page->busy());
}

TEST_F(DiagnosticPageTest, SavesTheReportUnderATimestampedName) {
    // The page takes its options when it is built and showPage has no parameter for a clock, so
    // this test puts its window together itself.
    auto options = optionsFor(service().port());
    // A fixed clock makes the file name predictable: the time 21:19:46.123 becomes T211946123 in
    // it, with the milliseconds as the last three digits.
    options.clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(21, 19, 46, 123), Qt::UTC); };
    root = std::make_unique<QWidget>();
    root->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    AppTheme::apply(root.get(), AppThemeFactory::build(AppThemePreset::classicLight));
    setAppProviderContainer(root.get(), container.get());
    auto* page = new DiagnosticPage(store, options, root.get());
    root->show();
    const QString target = support.filePath("saved.json");
    // The answers are used in order: the first export gets the path, the second gets nullopt,
    // which stands for a cancelled dialog.
    dialogs->answers = {target, std::nullopt};
    QTest::mouseClick(root->findChild<QPushButton*>("diagnostic-export"), Qt::LeftButton);
    // The save may finish after the click returns, so the file is read only once the page is no
    // longer busy.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
    ASSERT_FALSE(dialogs->asked.isEmpty());
    EXPECT_EQ(dialogs->asked.last().suggestedName, QStringLiteral("verdane-diagnostics-20261213T211946123.json"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ((*json::parse(saved.readAll().toStdString()))["reportKind"], "connection-diagnostics");
    // A cancelled dialog is not a failure.
    QTest::mouseClick(root->findChild<QPushButton*>("diagnostic-export"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
    EXPECT_FALSE(page->message());
    // A path that cannot be written is.
    dialogs->answers = {support.filePath("missing-folder/saved.json")};
    // Nothing creates "missing-folder", so the file in it cannot be opened for writing.
    QTest::mouseClick(root->findChild<QPushButton*>("diagnostic-export"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->message().has_value(); }, 5000));
    EXPECT_EQ(page->message(), QStringLiteral("未能保存文件，记录仍在。请使用上方的“复制诊断报告”。"));
}

TEST_F(DiagnosticPageTest, TechnicalRecordsShowTheCheckThenTheNewest30Others) {
    QList<NetworkDiagnostic> stored;
    // Five more than the page lists, so the limit is really reached.
    for (int i = 0; i < 35; ++i) {
        stored << storedEvent(QStringLiteral("NET_DNS_FAILED"));
    }
    DiagnosticPage* page = showPage();
    click("diagnostic-run");
    waitForCheck(page);
    click("diagnostic-technical");
    const QList<DiagnosticRecordView*> records = root->findChildren<DiagnosticRecordView*>();
    // Three records from the check plus 30 of the 35 stored ones make 33. This is an ASSERT
    // because the lines below index into the list.
    ASSERT_EQ(records.size(), 3 + 30);
    // The check's own records keep the order of its steps, from the DNS lookup at index 0 to the
    // GET at index 2.
    EXPECT_EQ(records[0]->record().method, QStringLiteral("DNS"));
    EXPECT_EQ(records[2]->record().method, QStringLiteral("GET"));
    // Index 3 is the first record after the check's, and it is the event stored last: the others
    // run from newest to oldest.
    EXPECT_EQ(records[3]->record().id, stored.last().id);
    // Failed events offer their error details.
    EXPECT_NE(records[3]->findChild<QPushButton*>("diagnostic-record-details-button"), nullptr);
    // The lookup succeeded, so its record has no error details to offer.
    EXPECT_EQ(records[0]->findChild<QPushButton*>("diagnostic-record-details-button"), nullptr);
}

TEST_F(DiagnosticPageTest, ClearingAsksFirstAndEmptiesEverything) {
    // With a stored event beside the check's results, clearing has both to remove.
    storedEvent(QStringLiteral("NET_DNS_FAILED"));
    DiagnosticPage* page = showPage();
    click("diagnostic-run");
    waitForCheck(page);
    click("diagnostic-technical");
    // Cancel comes first, while there is still something to lose; the confirm turn then clears
    // what the cancel turn left in place.
    for (const char* answer : {"diagnostic-clear-cancel", "diagnostic-clear-confirm"}) {
        click("diagnostic-clear");
        QPushButton* button = nullptr;
        // The dialog may open after the click returns, so the search is repeated until the button
        // turns up, and the lambda keeps the pointer it found.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (button = root->window()->findChild<QPushButton*>(answer)) != nullptr; }, 3000));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog must be gone before the next turn, or that turn could find a button of the
        // one still closing.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return root->window()->findChild<QWidget*>("diagnostic-clear-dialog") == nullptr; }, 3000));
        if (QLatin1String(answer) == QLatin1String("diagnostic-clear-cancel")) {
            EXPECT_EQ(page->check().results.size(), 3);
            EXPECT_FALSE(store->events().isEmpty());
        }
    }
    // The dialog can close before the clearing is done, so the results are waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->check().results.isEmpty(); }, 3000));
    EXPECT_TRUE(store->events().isEmpty());
    EXPECT_EQ(text("diagnostic-summary"), QStringLiteral("遇到连接问题？"));
    // This notice belongs to the technical records, which were opened before the clearing.
    EXPECT_NE(find("diagnostic-no-events"), nullptr);
}

TEST_F(DiagnosticPageTest, TheSupportActionIsForSignedInUsersAndOffersCopyAndSave) {
    showPage();
    auto* action = root->findChild<DiagnosticSupportAction*>();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isVisible());
    // The user changes under an open page: the action has to hide and come back without the page
    // being built again.
    container->read(signedInUserProvider)->setState(QStringLiteral("guest"));
    EXPECT_FALSE(action->isVisible());
    container->read(signedInUserProvider)->setState(QStringLiteral("7"));
    ASSERT_TRUE(action->isVisible());
    QTest::mouseClick(action, Qt::LeftButton);
    QLabel* unavailable = nullptr;
    // The explanation appears some time after the click, so it is polled for like the clear
    // dialog.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (unavailable = root->findChild<QLabel*>("diagnostic-support-unavailable")) != nullptr; }, 3000));
    ASSERT_NE(unavailable, nullptr);
    EXPECT_TRUE(unavailable->text().contains(QStringLiteral("暂不能在应用内直接发送给技术支持")));
    const QString target = support.filePath("support.txt");
    dialogs->answers = {target};
    QTest::mouseClick(root->findChild<QPushButton*>("diagnostic-support-save"), Qt::LeftButton);
    // The file appearing is the sign that the save went through, and it comes before the file is
    // opened below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); }, 3000));
    EXPECT_TRUE(dialogs->asked.last().suggestedName.startsWith(QStringLiteral("verdane-diagnostic-")));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The support report is of another kind than the page's own "connection-diagnostics" one, and
    // it is JSON even though the chosen name ends in .txt.
    EXPECT_EQ((*json::parse(saved.readAll().toStdString()))["reportKind"], "diagnostic-report");
}

TEST_F(DiagnosticPageTest, TheEntryAppearsAfterThreeConnectionFailuresAndGoesWithThem) {
    root = std::make_unique<QWidget>();
    root->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setAppProviderContainer(root.get(), container.get());
    auto* layout = new QVBoxLayout(root.get());
    // The entry is handed no store of its own, only a window with the container attached.
    auto* entry = new DiagnosticEntry();
    layout->addWidget(entry);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    // Checked after the window is exposed, because a child of a window not yet shown is never
    // visible and the test would prove nothing.
    EXPECT_FALSE(entry->isVisible());
    for (int i = 0; i < 3; ++i) {
        storedEvent(QStringLiteral("NET_CONNECTION_FAILED"));
    }
    // The entry follows the store while it is on screen: the third failure brings it up without
    // anything being rebuilt.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry->isVisible(); }, 1000));
    EXPECT_EQ(entry->text(), QStringLiteral("连接遇到问题？检查一下"));
    await(store->clear());
    // With the failures cleared the entry has no reason to stay, and it hides again by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !entry->isVisible(); }, 1000));
}

}  // namespace
}  // namespace verdane::test
