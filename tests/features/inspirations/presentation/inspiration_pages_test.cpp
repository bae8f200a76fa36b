// The inspiration pages in a themed window over the test service, and their
// pictures in the gallery.
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/presentation/pages/inspiration_detail_page.h"
#include "features/inspirations/presentation/pages/inspiration_editor.h"
#include "features/inspirations/presentation/pages/inspirations_page.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/manual_timers.h"
#include "tests/support/widget_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    for (const auto& [preset, name] : {std::pair{AppThemePreset::classicLight, QStringLiteral("light")},
                                       {AppThemePreset::classicDark, QStringLiteral("dark")}}) {
        InspirationsPage* page = showList(preset, {900, 900});
        ASSERT_TRUE(spinUntil([&] { return page->controller()->state().records.size() == 2u; }));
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
    }
}

}  // namespace
}  // namespace verdane::test
