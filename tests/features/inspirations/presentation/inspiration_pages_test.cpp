// The inspiration pages in a themed window over the test service, and their
// pictures in the gallery.
#include "core/widgets/paged_list/paged_list_model.h"
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/presentation/pages/inspiration_detail_page.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/pages/inspiration_editor.h"
#include "features/inspirations/presentation/pages/inspiration_tags_view.h"
#include "features/inspirations/presentation/pages/inspirations_page.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/manual_timers.h"
#include "tests/support/widget_fixture.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

class InspirationPagesTest : public InspirationTest {
protected:
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        window_.reset();
        InspirationTest::TearDown();
    }
    QWidget* window(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 700}) {
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        return &window_->widget;
    }
    InspirationsPage* showList(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 700}) {
        QWidget* host = window(preset, size);
        auto* page = new InspirationsPage(container(), host);
        new QAbstractItemModelTester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, page);
        page->resize(host->size());
        page->show();
        EXPECT_TRUE(spinUntil([&] { return !page->controller()->state().loading; }));
        return page;
    }
    qsizetype pins(const QString& id) {
        return service().requests(QStringLiteral("PUT"), QStringLiteral("/api/inspirations/") + id + "/pin").size();
    }

    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(InspirationPagesTest, PressingAPinTwiceSendsOneChange) {
    const InspirationRecord record = seedRecord(QStringLiteral("pin once"), QStringLiteral("Pin"));
    InspirationsPage* page = showList();
    auto* card = page->findChild<InspirationNoteCard*>(QStringLiteral("idea:") + record.id());
    ASSERT_NE(card, nullptr);
    auto* pin = card->findChild<QToolButton*>(QStringLiteral("inspiration-card-pin"));
    ASSERT_NE(pin, nullptr);
    pin->click();
    pin->click();
    ASSERT_TRUE(spinUntil([&] { return serviceRecords()[0]["pinnedAt"].is_number(); }));
    ASSERT_TRUE(spinUntil([&] { return page->controller()->state().pinsInFlight.isEmpty(); }));
    EXPECT_EQ(pins(record.id()), 1);
    // A press on the card's text opens the record.
    bool opened = false;
    InspirationNoteCard tapped(record.json(), {.onTap = [&] { opened = true; }});
    tapped.resize(400, tapped.height());
    tapped.show();
    EXPECT_EQ(tapped.childAt(40, 60), nullptr) << "the text takes no presses of its own";
    QTest::mouseClick(&tapped, Qt::LeftButton, {}, QPoint(40, 60));
    EXPECT_TRUE(opened);
    // Once pinned, the card's pin unpins: a pin time of null is not pinned.
    ASSERT_TRUE(spinUntil([&] { return page->controller()->state().pinnedTotal == 1; }));
    auto* pinnedCard = page->findChild<InspirationNoteCard*>(QStringLiteral("idea:") + record.id());
    ASSERT_TRUE(spinUntil([&] {
        pinnedCard = page->findChild<InspirationNoteCard*>(QStringLiteral("idea:") + record.id());
        return pinnedCard && pinnedCard->findChild<QToolButton*>(QStringLiteral("inspiration-card-pin"))->isChecked();
    }));
    pinnedCard->findChild<QToolButton*>(QStringLiteral("inspiration-card-pin"))->click();
    ASSERT_TRUE(spinUntil([&] { return serviceRecords()[0]["pinnedAt"].is_null(); }));
    ASSERT_TRUE(spinUntil(
        [&] { return page->controller()->state().pinnedTotal == 0 && !page->controller()->state().loading; }));
    auto* again = page->findChild<InspirationNoteCard*>(QStringLiteral("idea:") + record.id());
    ASSERT_NE(again, nullptr);
    again->findChild<QToolButton*>(QStringLiteral("inspiration-card-pin"))->click();
    EXPECT_TRUE(spinUntil([&] { return serviceRecords()[0]["pinnedAt"].is_number(); }));
}

TEST_F(InspirationPagesTest, AChangeWhileScrolledDownOnlyOffersTheUpdate) {
    for (int i = 0; i < 8; ++i) {
        seedRecord(QStringLiteral("note %1").arg(i), QStringLiteral("Title %1").arg(i));
    }
    InspirationsPage* page = showList(AppThemePreset::classicLight, {700, 420});
    ASSERT_TRUE(spinUntil([&] { return page->scrollArea()->verticalScrollBar()->maximum() > 10; }));
    page->scrollArea()->verticalScrollBar()->setValue(200);
    const qsizetype before = service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size();
    raiseInspirationCounter(container(), inspirationRefreshProvider);
    runPendingEvents();
    EXPECT_TRUE(page->updatesButton()->isVisible());
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size(), before);
    page->scrollArea()->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(spinUntil([&] { return !page->controller()->state().hasUpdates; }));
    EXPECT_GT(service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size(), before);
    EXPECT_FALSE(page->updatesButton()->isVisible());
}

TEST_F(InspirationPagesTest, AnEditorClosedWithinTheAutosaveDelayStillWritesTheDraft) {
    QWidget* host = window();
    auto timers = std::make_shared<ManualTimers>();
    auto* editor = new InspirationEditor(container(), QStringLiteral("d1"), std::nullopt, host, timers);
    editor->show();
    ASSERT_TRUE(spinUntil([&] { return editor->loaded(); }));
    editor->contentField()->setPlainText(QStringLiteral("typed just now"));
    delete editor;  // closed before the 300 ms write
    ASSERT_TRUE(spinUntil([&] { return await(repository()->draft(QStringLiteral("d1"))).has_value(); }));
    EXPECT_EQ((*await(repository()->draft(QStringLiteral("d1"))))["content"], "typed just now");

    // Saved: queued and read-only until the sync delivers it.
    auto* again = new InspirationEditor(container(), QStringLiteral("d1"), std::nullopt, host, timers);
    again->show();
    ASSERT_TRUE(spinUntil([&] { return again->contentField()->toPlainText() == "typed just now"; }));
    again->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return again->syncState() == QLatin1String("queued"); }));
    EXPECT_TRUE(again->contentField()->isReadOnly());
    EXPECT_EQ(syncState(QStringLiteral("d1")), QStringLiteral("queued"));
}

TEST_F(InspirationPagesTest, ARefusedSaveIsReviewedBesideTheServiceTextAndOnlyEditUnlocksIt) {
    const InspirationRecord record = seedRecord(QStringLiteral("first text"));
    const QString localId = QStringLiteral("refused");
    await(repository()->saveDraft(QStringLiteral("typed here"), localId, record, {}, {}));
    await(repository()->queueDraft(localId));
    // Another device changes the record first: the queued save is refused as stale.
    await(repository()->api()->request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + record.id(),
                                       {.body = Json{{"title", ""},
                                                     {"content", "changed elsewhere"},
                                                     {"recordedAt", 1},
                                                     {"tagIds", Json::array()},
                                                     {"requestId", "other-device"}},
                                        .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));
    EXPECT_FALSE(failureMessage([&] { await(repository()->syncDraft(localId, nullptr)); }).isEmpty());
    ASSERT_EQ(syncState(localId), QStringLiteral("review"));

    QWidget* host = window();
    auto* editor = new InspirationEditor(container(), localId, std::nullopt, host);
    editor->show();
    ASSERT_TRUE(spinUntil([&] { return editor->syncState() == QLatin1String("review"); }));
    EXPECT_TRUE(editor->contentField()->isReadOnly());
    const auto review = [&](const char* answer) {
        editor->reviewButton()->click();
        AppDialogRoute* route = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            route = shownRoute();
            return route && route->findChild<QPushButton*>(QLatin1String(answer));
        }));
        if (!route) {
            return;
        }
        auto* typed = route->findChild<QTextBrowser*>(QStringLiteral("inspiration-review-typed"));
        auto* server = route->findChild<QTextBrowser*>(QStringLiteral("inspiration-review-server"));
        ASSERT_TRUE(typed && server);
        EXPECT_EQ(typed->toPlainText().trimmed(), QStringLiteral("typed here"));
        EXPECT_EQ(server->toPlainText().trimmed(), QStringLiteral("changed elsewhere"));
        route->findChild<QPushButton*>(QLatin1String(answer))->click();
        EXPECT_TRUE(spinUntil([&] { return editor->reviewButton()->isEnabled(); }));
        EXPECT_TRUE(viewsSettled());
    };

    review("inspiration-confirm-no");
    EXPECT_EQ(editor->syncState(), QStringLiteral("review")) << "a declined review leaves the draft refused";
    EXPECT_TRUE(editor->contentField()->isReadOnly());
    EXPECT_TRUE(entry(QStringLiteral("save:") + localId));

    review("inspiration-confirm-yes");
    ASSERT_TRUE(spinUntil([&] { return editor->syncState() == QLatin1String("draft"); }));
    EXPECT_FALSE(editor->contentField()->isReadOnly());
    EXPECT_EQ(editor->contentField()->toPlainText(), QStringLiteral("typed here")) << "nothing typed is lost";
    EXPECT_FALSE(entry(QStringLiteral("save:") + localId));
    EXPECT_EQ((*await(repository()->draft(localId)))["version"], 2) << "the draft now edits the latest version";
}

TEST_F(InspirationPagesTest, TheEditorCountsCodePointsChecksTheTextAndFormatsIt) {
    QWidget* host = window();
    host->setLocale(QLocale(QLocale::English));
    auto timers = std::make_shared<ManualTimers>();
    auto* editor = new InspirationEditor(container(), std::nullopt, std::nullopt, host, timers);
    editor->show();
    ASSERT_TRUE(spinUntil([&] { return editor->loaded(); }));
    auto* counter = editor->findChild<QLabel*>(QStringLiteral("inspiration-content-counter"));
    ASSERT_NE(counter, nullptr);
    struct Case {
        QString content;
        QString counter;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {QStringLiteral("  a  "), QStringLiteral("5/5000"), std::nullopt},
        {QStringLiteral("🙂"), QStringLiteral("1/5000"), std::nullopt},
        {QStringLiteral(" \n\t "), QStringLiteral("4/5000"),
         QStringLiteral("Enter some text first. Your draft will not be truncated.")},
        {QString(5001, QLatin1Char('x')), QStringLiteral("5001/5000"),
         QStringLiteral("The text exceeds the current 5000-character limit. Your full draft is preserved; edit it "
                        "before sending.")},
    };
    for (const Case& c : cases) {
        editor->contentField()->setPlainText(c.content);
        EXPECT_EQ(counter->text(), c.counter) << c.content.left(8).toStdString();
        EXPECT_EQ(editor->validation(), c.refusal) << c.content.left(8).toStdString();
    }
    // A refused save writes nothing to the journal.
    editor->contentField()->setPlainText(QStringLiteral("   "));
    editor->saveButton()->click();
    runPendingEvents();
    EXPECT_FALSE(entry(QStringLiteral("save:") + editor->localId()));

    // The bold button wraps the selection, which stays selected.
    editor->contentField()->setPlainText(QStringLiteral("abc"));
    QTextCursor cursor = editor->contentField()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    editor->contentField()->setTextCursor(cursor);
    editor->findChild<QToolButton*>(QStringLiteral("inspiration-format:markdownBold"))->click();
    EXPECT_EQ(editor->contentField()->toPlainText(), QStringLiteral("a**b**c"));
    EXPECT_EQ(editor->contentField()->textCursor().selectedText(), QStringLiteral("b"));

    // A chosen tag shows by its name, not as an unavailable one.
    auto* picker = editor->findChild<InspirationTagPicker*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        for (QAction* row : picker->menu()->actions()) {
            if (row->objectName() == QLatin1String("inspiration-tag-option:builtin-casual")) {
                row->setChecked(true);
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(picker->selection(), QStringList{QStringLiteral("builtin-casual")});
    EXPECT_EQ(picker->text(), QStringLiteral("Casual"));
}

TEST(InspirationFormatContent, TrimsAndKeepsOneBlankLine) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  hello  "), QStringLiteral("hello")},
        {QStringLiteral("a\n\n\n\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a   \nb\t"), QStringLiteral("a\nb")},
        {QStringLiteral("\n\n  - item\n"), QStringLiteral("- item")},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(inspirationFormatContent(input), output) << input.toStdString();
    }
}

class InspirationGalleryTest : public InspirationPagesTest {
protected:
    void shoot(QWidget* host, const QString& name) {
        ASSERT_TRUE(viewsSettled());
        const QString folder = galleryFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(host->window()->grab().save(folder + QStringLiteral("/inspirations-") + name + ".png"));
    }
};

TEST_F(InspirationGalleryTest, ListDetailAndEditor) {
    const InspirationRecord pinned =
        seedRecord(QStringLiteral("**Morning** walk: notice three *small* things\n\n- sky\n- [x] birds"),
                   QStringLiteral("Walk"), {QStringLiteral("builtin-important")});
    await(repository()->setPinned(pinned.id(), pinned.version(), true));
    seedRecord(
        QStringLiteral("A thought without a title that goes on for a while, so that the card shows how "
                       "its preview is cut after a few lines of text in the list."));
    seedRecord(QStringLiteral("> a quote\n\n`code` and [a link](https://example.org)"), QStringLiteral("Mixed"),
               {QStringLiteral("builtin-casual")});
    await(repository()->saveDraft(QStringLiteral("an unsent draft"), QStringLiteral("g1"), std::nullopt, {},
                                  QStringLiteral("Draft")));
    await(repository()->saveDraft(QStringLiteral("queued for the sync"), QStringLiteral("g2"), std::nullopt, {}, {}));
    await(repository()->queueDraft(QStringLiteral("g2")));
    // A refused edit of the pinned record, for the review picture.
    const InspirationRecord other = seedRecord(QStringLiteral("Before the change"), QStringLiteral("Changed"));
    await(repository()->saveDraft(QStringLiteral("My **own** wording of the note"), QStringLiteral("g3"), other, {},
                                  QStringLiteral("Changed")));
    await(repository()->queueDraft(QStringLiteral("g3")));
    await(repository()->api()->request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + other.id(),
                                       {.body = Json{{"title", "Changed"},
                                                     {"content", "The text *another device* saved first"},
                                                     {"recordedAt", 1767225600000},
                                                     {"tagIds", Json::array()},
                                                     {"requestId", "gallery-other-device"}},
                                        .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));
    EXPECT_FALSE(failureMessage([&] { await(repository()->syncDraft(QStringLiteral("g3"), nullptr)); }).isEmpty());
    await(repository()->saveTag(QStringLiteral("Reading"), std::nullopt));
    const std::vector<InspirationTag> tags = await(repository()->tags(false));
    const std::pair<AppThemePreset, QString> presets[] = {{AppThemePreset::classicLight, QStringLiteral("light")},
                                                          {AppThemePreset::classicDark, QStringLiteral("dark")},
                                                          {AppThemePreset::liquidGlassLight, QStringLiteral("glass-light")},
                                                          {AppThemePreset::liquidGlassDark, QStringLiteral("glass-dark")}};
    for (const auto& [preset, name] : presets) {
        InspirationsPage* page = showList(preset, {900, 900});
        ASSERT_TRUE(spinUntil([&] { return page->controller()->state().records.size() == 3u; }));
        shoot(page, QStringLiteral("list-") + name);

        QWidget* host = window(preset, {900, 800});
        auto* detail = new InspirationDetailPage(container(), pinned.id(), host);
        detail->resize(host->size());
        detail->show();
        ASSERT_TRUE(
            spinUntil([&] { return detail->findChild<QPushButton*>(QStringLiteral("inspiration-detail-pin")); }));
        shoot(detail, QStringLiteral("detail-") + name);

        QWidget* editorHost = window(preset, {700, 600});
        auto* editor = new InspirationEditor(container(), std::nullopt, pinned.id(), editorHost);
        editor->resize(editorHost->size());
        editor->show();
        ASSERT_TRUE(spinUntil([&] { return !editor->contentField()->toPlainText().isEmpty(); }));
        shoot(editor, QStringLiteral("editor-") + name);

        QWidget* reviewHost = window(preset, {800, 700});
        auto* refused = new InspirationEditor(container(), QStringLiteral("g3"), std::nullopt, reviewHost);
        refused->resize(reviewHost->size());
        refused->show();
        ASSERT_TRUE(spinUntil([&] { return refused->syncState() == QLatin1String("review"); }));
        shoot(refused, QStringLiteral("editor-rejected-") + name);
        refused->reviewButton()->click();
        ASSERT_TRUE(spinUntil([&] {
            return shownRoute() && shownRoute()->findChild<QWidget*>(QStringLiteral("inspiration-review-server"));
        }));
        ASSERT_TRUE(viewsSettled());
        EXPECT_TRUE(
            shownRoute()->grab().save(galleryFolder() + QStringLiteral("/inspirations-review-") + name + ".png"));
        shownRoute()->findChild<QPushButton*>(QStringLiteral("inspiration-confirm-no"))->click();
        ASSERT_TRUE(spinUntil([&] { return refused->reviewButton()->isEnabled(); }));
        ASSERT_TRUE(viewsSettled());

        QWidget* tagsHost = window(preset, {560, 640});
        auto* manager = new InspirationTagsView(container(), tagsHost);
        manager->resize(tagsHost->size());
        manager->show();
        ASSERT_TRUE(spinUntil([&] { return !manager->busy(); }));
        shoot(manager, QStringLiteral("tags-") + name);

        QWidget* filterHost = window(preset, {560, 420});
        auto* filters = new InspirationFilterDialog(
            {.keyword = QStringLiteral("walk"), .tagIds = {QStringLiteral("builtin-important")}, .start = QDate(2026, 5, 1)},
            tags, [] { return []() -> QCoro::Task<std::vector<InspirationTag>> { co_return std::vector<InspirationTag>{}; }(); }, filterHost);
        filters->resize(filterHost->size());
        filters->show();
        shoot(filters, QStringLiteral("filters-") + name);
    }
}

}  // namespace
}  // namespace verdane::test
