// The queue page and its banner over a real queue of the signed-in account:
// what each card says and offers, delete and discard with their confirmations,
// the backup copy, retry and sync now against the test service.
#include "core/database/database_provider.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/offline_records/presentation/offline_queue_card.h"
#include "features/offline_records/presentation/offline_queue_page.h"
#include "features/offline_records/presentation/offline_queue_page_host.h"
#include "features/offline_records/presentation/pending_commitment_editor.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/edit_goal_dialog.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/verdane/domain/entities/verdane_entities.h"
#include "features/verdane/domain/entities/verdane_requests.h"
#include "features/verdane/presentation/widgets/edit_action_dialog.h"
#include "tests/support/offline_queue_records.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

constexpr qint64 kHour = 3600000;
constexpr qint64 kDay = 24 * kHour;

// Holds one window in which a test places the queue page. A test normally fills the queue first,
// calls open(), and then works through the card helpers, which look the widgets up anew at each
// call because the list can be rebuilt after a change.
class OfflineQueuePageTest : public SignedInAppTest {
protected:
    // The account is signed in before a test reads the queue, and theme and app scope are on the
    // window before a page is created in it.
    void SetUp() override {
        SignedInAppTest::SetUp();
        signIn("u1");
        window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::classicLight));
        publishApp(&window);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(760, 900);
    }
    // The page was built with the container, so it is deleted before the base class tears down.
    // The QPointer is null if no page was opened or it is already gone, and deleting null does
    // nothing.
    void TearDown() override {
        delete page;
        SignedInAppTest::TearDown();
    }
    OfflineQueueStore& queue() { return *container().read(offlineQueueStoreProvider); }
    // Opens the page with the fixture's fixed clock and returns once it shows as many cards as the
    // queue has records. Records queued beforehand are therefore visible when the test goes on.
    void open() {
        page = new OfflineQueuePage(container(), {.clock = [this] { return now; }}, &window);
        window.layout()->addWidget(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        waitForCards(expectedCards());
    }
    qsizetype expectedCards() { return qsizetype(await(queue().list()).size()); }
    // For zero cards the empty notice must be visible too, because a page that has not read its
    // queue yet has no cards either.
    void waitForCards(qsizetype count) {
        ASSERT_TRUE(spinUntil([&] { return cards().size() == count && (count > 0 || emptyShown()); }))
            << "cards " << cards().size() << " expected " << count;
    }
    // Cards marked as deleting or hidden can still be children of the page, so they are left out.
    // isVisibleTo asks about the card relative to the page, whether or not the window itself is on
    // screen.
    QList<OfflineQueueCard*> cards() const {
        QList<OfflineQueueCard*> shown;
        for (OfflineQueueCard* card : page->findChildren<OfflineQueueCard*>()) {
            if (!card->property("deleting").toBool() && card->isVisibleTo(page)) {
                shown.push_back(card);
            }
        }
        return shown;
    }
    bool emptyShown() const {
        const auto empty = page->findChildren<QLabel*>("offline-queue-empty");
        return !empty.isEmpty() && empty.first()->isVisible();
    }
    // Gives null if no shown card has the id. Callers that use the result directly must first wait
    // until the card is there.
    OfflineQueueCard* card(const QString& id) const {
        for (OfflineQueueCard* card : cards()) {
            if (card->operationId() == id) {
                return card;
            }
        }
        return nullptr;
    }
    // A card may be missing for a moment while the list is rebuilt after a change.
    static QString text(const OfflineQueueCard* card, const char* name) {
        // No card, no such label and a label without text all give an empty string, so a polling
        // check can simply try again.
        const auto* label = card ? card->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    // Cuts the 14 characters of "offline-queue-" off the object names, so "offline-queue-edit"
    // becomes "edit". Buttons come in the order findChildren returns them, and the expected lists
    // rely on that order.
    static QStringList buttons(const OfflineQueueCard* card) {
        QStringList names;
        for (const QPushButton* button : card->findChildren<QPushButton*>()) {
            if (button->objectName().startsWith("offline-queue-")) {
                names.push_back(button->objectName().mid(14));
            }
        }
        return names;
    }
    // Clicks the card's button, then answers the confirmation with the button named `answer`.
    void clickAndAnswer(const QString& id, const char* button, const char* answer) {
        // Button lookups are asserted before the click, but the card itself has to be on the page
        // already.
        QPushButton* target = card(id)->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        AppDialogRoute* route = nullptr;
        // The dialog may open after the click has returned, so it is polled for. The last wait
        // lets it close again, so that a following call cannot pick up the old dialog.
        ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
        QPushButton* choice = route->findChild<QPushButton*>(QString::fromLatin1(answer));
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(choice, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));
    }

    // Taken once per test and then left alone, so the ages computed from it stay exact however
    // long the test runs.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    QWidget window;
    QPointer<OfflineQueuePage> page;
};

// Puts one record into each state the page tells apart and compares title, status and buttons.
// Ages decide the status of unsent goals, while freeze and fail decide what is still allowed for
// the commitments.
TEST_F(OfflineQueuePageTest, EachCardTellsWhereItsRecordStandsAndWhatMayBeDone) {
    // Five days leaves more than a day of the upload period, six days and an hour leaves less than
    // 24 hours, and eight days is past it.
    queueOfflineGoal(queue(), "g-fresh", now - 5 * kDay, "Read daily");
    queueOfflineGoal(queue(), "g-late", now - 6 * kDay - kHour, "Walk");
    queueOfflineGoal(queue(), "g-expired", now - 8 * kDay, "Swim");
    queueOfflineCommitment(queue(), "c-frozen", now - kDay, "Call mum");
    // Freezing marks the record as sent with the outcome unknown, so the expected row has neither
    // edit nor delete.
    await(queue().freeze({"c-frozen"}));
    queueOfflineCommitment(queue(), "c-rolled-back", now - kDay, "Write a letter");
    await(queue().freeze({"c-rolled-back"}));
    // The id is listed as confirmed never created, which brings back both edit and delete.
    await(queue().fail({"c-rolled-back"}, "SYNC_ROLLED_BACK", std::nullopt, "同步被撤回",
                       {.blocked = true, .confirmedNeverCreated = {"c-rolled-back"}}));
    queueOfflineCommitment(queue(), "c-refused", now - kDay, "Plant a tree");
    await(queue().freeze({"c-refused"}));
    // The same kind of failure without that confirmation: the card offers discard in place of
    // delete, and the status still says that the request was sent.
    await(queue().fail({"c-refused"}, "COMMITMENT_INVALID", std::nullopt, "承诺内容不合法", {.blocked = true}));
    // The entry has no title in its payload or projection, so its card is expected to show a
    // general name for practice records.
    const Json entry{{"entryId", "p-1"}, {"createdAt", now - kDay}, {"type", "STANDARD"}};
    await(queue().saveDraft(entry, entry, "p-1", OfflineEntityType::practiceEntry));
    queueOfflineAction(queue(), "a-1", now - kDay + 1);
    open();

    struct Row {
        const char* id;
        const char* title;
        const char* status;
        QStringList buttons;
    };
    const std::vector<Row> rows{
        {"g-expired",
         "Swim",
         "已超过首次上传期限；可复制备份，不能修改真实时间绕过限制",
         {"edit", "delete", "copy", "retry"}},
        {"g-late", "Walk", "待同步，距离上传期限不足 24 小时", {"edit", "delete", "copy", "retry"}},
        {"g-fresh", "Read daily", "待同步，可以编辑和删除", {"edit", "delete", "copy", "retry"}},
        {"c-frozen", "Call mum", "请求已发送，等待确认；暂不能编辑或删除", {"copy", "retry"}},
        {"c-rolled-back", "Write a letter", "等待处理，可编辑后重新同步", {"edit", "delete", "copy", "retry"}},
        {"c-refused", "Plant a tree", "请求已发送，等待确认；暂不能编辑或删除", {"edit", "discard", "copy", "retry"}},
        {"a-1", "Helped a neighbour", "待同步，可以编辑和删除", {"edit", "delete", "copy", "retry"}},
        // The practice feature gives the queue its composer for queued entries.
        {"p-1", "练习记录", "待同步，可以编辑和删除", {"edit", "delete", "copy", "retry"}},
    };
    // A fatal check, since a wrong number of cards would make the row-by-row comparison below
    // pointless.
    ASSERT_EQ(cards().size(), qsizetype(rows.size()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const OfflineQueueCard* shown = card(QString::fromLatin1(row.id));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(text(shown, "offline-queue-card-title"), QString::fromUtf8(row.title));
        EXPECT_EQ(text(shown, "offline-queue-card-status"), QString::fromUtf8(row.status));
        EXPECT_EQ(buttons(shown), row.buttons);
        EXPECT_TRUE(text(shown, "offline-queue-card-created").startsWith("记录于 "));
    }
    // g-expired was queued third but is the oldest, so its first place shows that creation time
    // sets the order, not the order of saving.
    EXPECT_EQ(cards().first()->operationId(), "g-expired") << "queue order: oldest first";
    EXPECT_EQ(text(card("c-refused"), "offline-queue-card-error"), "承诺内容不合法");
    // The helper returns empty text for an absent label too, so this holds whether the card hides
    // the error label or has none.
    EXPECT_TRUE(text(card("g-fresh"), "offline-queue-card-error").isEmpty());
}

// The same card is tried twice: answering keep must leave both records in the queue, and answering
// delete must remove g-1 alone.
TEST_F(OfflineQueuePageTest, DeletingAsksFirstAndKeepsTheRecordUnlessConfirmed) {
    queueOfflineGoal(queue(), "g-1", now - kDay);
    queueOfflineGoal(queue(), "g-2", now - kHour);
    open();
    clickAndAnswer("g-1", "offline-queue-delete", "offline-queue-question-keep");
    // Lets work started by the answer run first; a deletion begun by mistake would then show up in
    // the count below.
    runPendingEvents();
    // The list is read after anything the answer had the database do.
    EXPECT_EQ(await(queue().list()).size(), 2u);
    clickAndAnswer("g-1", "offline-queue-delete", "offline-queue-question-delete");
    // Waits for the page to follow the change before its first card is read.
    waitForCards(1);
    EXPECT_EQ(cards().first()->operationId(), "g-2");
    EXPECT_FALSE(await(queue().get("g-1")).has_value());
}

// Discarding has its own dialog, which shows the record's content and offers a copy before the
// record is given up.
TEST_F(OfflineQueuePageTest, ARecordRefusedAfterSendingCanBeDiscardedAfterSeeingItsContent) {
    queueOfflineCommitment(queue(), "c-refused", now - kDay, "Plant a tree");
    await(queue().freeze({"c-refused"}));
    await(queue().fail({"c-refused"}, "COMMITMENT_INVALID", std::nullopt, "承诺内容不合法", {.blocked = true}));
    open();
    QTest::mouseClick(card("c-refused")->findChild<QPushButton*>("offline-queue-discard"), Qt::LeftButton);
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    const auto* content = route->findChild<QPlainTextEdit*>("offline-queue-discard-content");
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->toPlainText().contains("Plant a tree"));
    // Cleared first, so the text found afterwards must come from the click on the copy button.
    QGuiApplication::clipboard()->clear();
    // Copying leaves the dialog open: the discard button is taken from the same route two lines
    // further on.
    QTest::mouseClick(route->findChild<QPushButton*>("offline-queue-discard-copy"), Qt::LeftButton);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\"commitmentId\": \"c-refused\""));
    QTest::mouseClick(route->findChild<QPushButton*>("offline-queue-question-discard"), Qt::LeftButton);
    // Zero cards includes the visible empty notice, so the page has really read the queue again.
    waitForCards(0);
    EXPECT_FALSE(await(queue().get("c-refused")).has_value());
}

// Follows one commitment through a refused save and an accepted one. Content, deadline and the
// link to the action may change, while id and creation time must come through unchanged.
TEST_F(OfflineQueuePageTest, AQueuedCommitmentIsEditedInPlaceKeepingItsIdAndCreationTime) {
    const qint64 created = now - kDay;
    queueOfflineAction(queue(), "a-1", created);
    queueOfflineCommitment(queue(), "c-1", created, "Call mum", "a-1");
    queueOfflineCommitment(queue(), "c-alone", created, "Swim");
    open();

    QTest::mouseClick(card("c-alone")->findChild<QPushButton*>("offline-queue-edit"), Qt::LeftButton);
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    EXPECT_EQ(route->findChild<QCheckBox*>("pending-commitment-independent"), nullptr)
        << "a commitment without action cannot be detached";
    // Cancelled and waited for, so that the next search for a route finds the dialog of c-1 and
    // not this one.
    QTest::mouseClick(route->findChild<QPushButton*>("pending-commitment-cancel"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));

    QTest::mouseClick(card("c-1")->findChild<QPushButton*>("offline-queue-edit"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    auto* editor = route->findChild<PendingCommitmentEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->contentField()->toPlainText(), "Call mum");
    // The queued commitment was given a deadline one day after its creation, and the button shows
    // it to the minute in local time.
    EXPECT_EQ(editor->deadlineButton()->text(),
              QDateTime::fromMSecsSinceEpoch(created + kDay).toString("yyyy-MM-dd HH:mm"));

    // Equal to the creation time is not enough; the deadline has to be later. The dialog stays
    // open and the reason appears as a notice in the window.
    editor->setDeadline(QDateTime::fromMSecsSinceEpoch(created));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_NE(shownRoute(), nullptr) << "a deadline at the creation time is refused";
    const auto* notice = window.findChild<RefreshSnackBar*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "截止时间须晚于实际创建时间");

    // The field cuts the text to 30 units, counting the two leading blanks. Trimming on save then
    // leaves 28, which is why the stored text ends in "singl".
    editor->contentField()->setPlainText("  Call dad and mum every single day of this week please  ");
    EXPECT_EQ(editor->contentField()->toPlainText().size(), PendingCommitmentEditor::maxContentLength);
    const QDateTime deadline = QDateTime::fromMSecsSinceEpoch(created).addDays(3);
    editor->setDeadline(deadline);
    editor->independentBox()->setChecked(true);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));
    Json payload;
    // The dialog can close before the change is stored, so the record is read again until it has
    // the new deadline.
    ASSERT_TRUE(spinUntil([&] {
        payload = await(queue().get("c-1"))->payload();
        return payload["deadlineAt"] == deadline.toMSecsSinceEpoch();
    }));
    EXPECT_EQ(payload["content"], "Call dad and mum every singl") << "30 units as typed, then trimmed";
    // On this modifiable JSON value [] also gives null for an absent field, so the check accepts
    // an actionId that is null as well as one that was removed.
    EXPECT_TRUE(payload["actionId"].is_null()) << "detached from its action";
    EXPECT_EQ(payload["createdAt"], created);
    EXPECT_EQ(payload["commitmentId"], "c-1");
}

// The action is created through the drafts service, as its returned id is needed to find the card.
// The action's title is what the edit dialog holds as its content.
TEST_F(OfflineQueuePageTest, AQueuedActionOpensTheActionEditDialog) {
    const Json body{{"title", "Helped a neighbour"}, {"type", "POSITIVE"}, {"seedIds", Json::array({1})}};
    const domain::ActionEntity action =
        await(container().read(offlineDraftsProvider)->createAction(domain::CreateActionRequest::fromJson(body)));
    open();
    QTest::mouseClick(card(action.id)->findChild<QPushButton*>("offline-queue-edit"), Qt::LeftButton);
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    auto* dialog = route->findChild<EditActionDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->values().content, "Helped a neighbour");
}

// Covers the path from the goal dialog back into the queue: the card's title, the stored payload
// and the absence of a PUT request together show that the edit stayed local.
TEST_F(OfflineQueuePageTest, AQueuedGoalIsEditedThroughTheGoalDialogAndStaysQueued) {
    CreateGoalRequest request;
    request.name = QStringLiteral("Read daily");
    request.seedIds = {1};
    const Goal goal = await(container().read(offlineDraftsProvider)->createGoal(request));
    open();
    QTest::mouseClick(card(goal.id)->findChild<QPushButton*>("offline-queue-edit"), Qt::LeftButton);
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    auto* dialog = route->findChild<EditGoalDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->lineEdit()->setText(QStringLiteral("Read twice a day"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));
    // The list may be rebuilding, with no card for this goal for a moment; text() then returns an
    // empty string and the wait goes on.
    ASSERT_TRUE(spinUntil([&] { return text(card(goal.id), "offline-queue-card-title") == "Read twice a day"; }));
    EXPECT_EQ(await(queue().get(goal.id))->payload()["title"], "Read twice a day");
    EXPECT_TRUE(service().requests("PUT", "/api/goals/" + goal.id).isEmpty())
        << "a queued goal is edited on the device";
}

TEST_F(OfflineQueuePageTest, AQueueThatCannotBeReadShowsTheErrorInPlaceOfTheList) {
    queueOfflineGoal(queue(), "g-1", now - kHour);
    open();
    container().read(databaseProvider)->close();
    // The signal is emitted by hand to make the page read its queue again, now against a closed
    // database.
    Q_EMIT queue().changed();
    ASSERT_TRUE(spinUntil([&] { return page->findChild<DiagnosticErrorMessage*>() != nullptr; }));
    EXPECT_TRUE(page->findChild<DiagnosticErrorMessage*>()->isVisible());
    EXPECT_FALSE(card("g-1")) << "the list gives way to the error";
}

// Payload and projection get different titles, so the copied text shows which of them was used.
// The backup must be the payload, indented by two spaces.
TEST_F(OfflineQueuePageTest, TheBackupIsThePayloadAsIndentedJson) {
    const Json payload{{"goalId", "g-1"}, {"createdAt", now}, {"title", "Read daily"}};
    Json projection = payload;
    projection["title"] = "Shown differently";
    await(queue().saveDraft(payload, projection, "g-1", OfflineEntityType::goal));
    open();
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(card("g-1")->findChild<QPushButton*>("offline-queue-copy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(payload.dump(2)));
}

// One record was blocked by a rollback and the other was not sent yet. The first run meets a busy
// service, and the second, started by the retry button of one card, has to deliver both.
TEST_F(OfflineQueuePageTest, RetryAndSyncNowDeliverRecordsToTheService) {
    queueOfflineCommitment(queue(), "c-rolled-back", now - kDay, "Write a letter");
    await(queue().freeze({"c-rolled-back"}));
    await(queue().fail({"c-rolled-back"}, "SYNC_ROLLED_BACK", std::nullopt, "同步被撤回",
                       {.blocked = true, .confirmedNeverCreated = {"c-rolled-back"}}));
    queueOfflineGoal(queue(), "g-1", now - kHour);
    // While the service is unreachable nothing leaves the queue.
    service().script({.path = "/api/seeds/all",
                      .times = 1,
                      .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy", .errorCode = "UNAVAILABLE"}});
    open();
    // Connected before the first run, so synchronizeNow accounts for run 1 and the retry click for
    // run 2.
    int runs = 0;
    QObject::connect(container().read(offlineSyncEngineProvider).get(), &OfflineSyncEngine::runFinished,
                     [&runs] { ++runs; });
    await(page->synchronizeNow());
    // The 503 is scripted for one request only, so it affects this run and is used up when retry
    // starts the next.
    EXPECT_EQ(cards().size(), 2);

    QTest::mouseClick(card("c-rolled-back")->findChild<QPushButton*>("offline-queue-retry"), Qt::LeftButton);
    // Waiting for the end of the second run ensures that the service's state is read after the
    // delivery.
    ASSERT_TRUE(spinUntil([&] { return runs == 2; }));
    waitForCards(0);
    const Json commitments = service().state("commitments");
    EXPECT_TRUE(commitments["u1"].contains("c-rolled-back")) << commitments.dump();
    EXPECT_TRUE(service().state("goals")["u1"].contains("g-1")) << "the run delivers the whole queue";
    EXPECT_TRUE(emptyShown());
}

// Follows the banner through its states: hidden for an empty queue, a count for a waiting record,
// a warning once an old record joins, and hidden again after both are deleted.
TEST_F(OfflineQueuePageTest, AnEmptyQueueSaysAllIsSyncedAndTheBannerHides) {
    open();
    EXPECT_TRUE(emptyShown());
    auto* banner = new OfflineQueueBanner(
        container(), [this] { return now; }, &window);
    // The window is already on screen, so isVisible reports the banner's own decision to hide and
    // not that of a window not yet shown.
    window.layout()->addWidget(banner);
    EXPECT_FALSE(banner->isVisible());

    queueOfflineGoal(queue(), "g-1", now - kHour);
    ASSERT_TRUE(spinUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->findChild<QLabel*>("offline-queue-banner-title")->text(), "1 条记录保存在本机，等待同步");
    EXPECT_EQ(banner->findChild<QLabel*>("offline-queue-banner-subtitle")->text(), "未发送的记录可以编辑和删除");
    // Eight days is past the upload period, so this one record changes the subtitle for the whole
    // queue.
    queueOfflineGoal(queue(), "g-old", now - 8 * kDay);
    ASSERT_TRUE(spinUntil([&] { return banner->needsAttention(); }));
    EXPECT_EQ(banner->findChild<QLabel*>("offline-queue-banner-subtitle")->text(), "部分记录需要处理，内容已保留");

    // The click opens a second page inside a host that covers the window. Looking for the host
    // type keeps it apart from the fixture's own page, which is still in the layout.
    QTest::mouseClick(banner, Qt::LeftButton);
    auto* host = window.findChild<OfflineQueuePageHost*>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->geometry(), window.rect()) << "the page covers the window";
    // Escape goes to the page inside the host, and the host is expected to disappear with it.
    QTest::keyClick(host->page(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return window.findChild<OfflineQueuePageHost*>() == nullptr; }));

    // The drafts are deleted through the store and not through the page, so the banner has to
    // notice the change by itself.
    await(queue().deleteDraft("g-1"));
    await(queue().deleteDraft("g-old"));
    ASSERT_TRUE(spinUntil([&] { return !banner->isVisible(); }));
}

// After sign-out the page can no longer show its queue, and an empty list must not be taken for a
// synced one. It shows a notice of its own and keeps it when u2 signs in.
TEST_F(OfflineQueuePageTest, APageOfAnAccountThatWasSignedOutNeverSaysItsQueueIsSynced) {
    queueOfflineGoal(queue(), "g-1", now - kHour);
    open();
    ASSERT_EQ(cards().size(), 1);
    signOut();
    const auto signedOutShown = [this] {
        // Looked up again on each try, because the label may not exist until the page has reacted
        // to the sign-out.
        const auto label = page->findChild<QLabel*>("offline-queue-signed-out");
        return label && label->isVisible();
    };
    ASSERT_TRUE(spinUntil(signedOutShown));
    EXPECT_FALSE(emptyShown());
    // Another account signing in does not make it that account's page.
    signIn("u2");
    // Gives the page a chance to react to the new account before checking that nothing changed.
    runPendingEvents();
    EXPECT_TRUE(signedOutShown());
    EXPECT_FALSE(emptyShown());
}

// Here the page is opened over the window by openOfflineQueuePage, without the fixture's open(),
// so `page` stays null and the card helpers cannot be used.
TEST_F(OfflineQueuePageTest, ThePageOverTheWindowClosesWhenItsAccountIsSignedOut) {
    queueOfflineGoal(queue(), "g-1", now - kHour);
    window.show();
    openOfflineQueuePage(&window, container());
    ASSERT_NE(window.findChild<OfflineQueuePageHost*>(), nullptr);
    signOut();
    // Unlike a page placed in a layout, which stays and shows a notice, the page over the window
    // goes away together with its host.
    EXPECT_TRUE(spinUntil([&] { return window.findChild<OfflineQueuePageHost*>() == nullptr; }));
    // The record stays queued for its account.
    signIn("u1");
    // expectedCards reads the queue and needs no page; after signing in again the account still
    // has its one record.
    EXPECT_EQ(expectedCards(), 1);
}

}  // namespace
}  // namespace verdane::test
