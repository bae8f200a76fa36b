// The inspiration pages in a themed window over the test service, and their
// pictures in the gallery.
#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/presentation/pages/inspiration_detail_page.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/pages/inspiration_editor.h"
#include "features/inspirations/presentation/pages/inspiration_list_delegate.h"
#include "features/inspirations/presentation/pages/inspiration_tags_view.h"
#include "features/inspirations/presentation/pages/inspirations_page.h"
#include "features/inspirations/presentation/widgets/inspiration_card_painter.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/manual_timers.h"
#include "tests/support/widget_fixture.h"

#include "core/widgets/diagnostics/operation_error_panel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <vector>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Holds one themed window at a time. Pages and editors are created as children of its widget and
// go with it through Qt's parent ownership, so most tests never delete them.
class InspirationPagesTest : public InspirationTest {
protected:
    // The order matters: open dialog routes are top-level widgets and do not go with the window,
    // so they are closed first, then the window with its pages, and last the base fixture. A test
    // may therefore end with a dialog still open.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        window_.reset();
        InspirationTest::TearDown();
    }
    // Replaces the window before it: the new one is built, then the old one is destroyed with
    // every page parented to it. Pointers from an earlier call, to the host or to a page, are
    // dangling afterwards, so loops that call this fetch everything anew.
    QWidget* window(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 700}) {
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        return &window_->widget;
    }
    // Returns a page whose first load has ended. The page belongs to the window, so the caller
    // must not use it after the next call of window() or showList().
    InspirationsPage* showList(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 700}) {
        QWidget* host = window(preset, size);
        auto* page = new InspirationsPage(container(), host);
        // The tester lives as long as the page and follows the model's signals. In Fatal mode a
        // row change that breaks the rules of QAbstractItemModel aborts the run at once, in any
        // test that uses the list.
        new QAbstractItemModelTester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, page);
        page->resize(host->size());
        page->show();
        // An ASSERT needs a function returning void, so a load that does not end is only recorded
        // as a failure here and the page is returned all the same.
        EXPECT_TRUE(spinUntil([&] { return !page->controller()->state().loading; }));
        return page;
    }
    // The row of the card `key` ("idea:", "pinned:" or "local:" and its id), or none.
    static QModelIndex cardIndex(InspirationsPage* page, const QString& key) {
        // The index is looked up by key each time because a plain QModelIndex does not survive
        // changes of the model. After a pin, a reload or a new draft, call this again instead of
        // keeping the old index.
        PagedListModel* model = page->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // The kind is tested first, so entryAt() is asked only about rows that hold an entry.
            if (model->kindOf(row) == PagedListModel::RowKind::item && model->entryAt(row).key == key) {
                return model->index(row);
            }
        }
        return {};
    }
    // The cast yields a reference to the item inside the model and makes no copy. A card refers to
    // its data by pointer, so use the result at once and do not keep it across a change of the
    // model.
    static InspirationCard cardOf(InspirationsPage* page, const QModelIndex& index) {
        return InspirationListDelegate::cardOf(
            std::any_cast<const InspirationListItem&>(page->model()->entryAt(index.row()).item));
    }
    // A click where the user's lands: on the widget under the point, which may be a row's empty holder.
    static void clickCard(InspirationsPage* page, QPoint at) {
        QWidget* viewport = page->scrollArea()->viewport();
        // childAt() gives null where no child covers the point, and then the viewport itself is
        // clicked. The point is in viewport coordinates and is translated for the target: with a
        // child at (10, 50), a click at (40, 90) reaches it as (30, 40).
        QWidget* target = viewport->childAt(at);
        target = target ? target : viewport;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, at));
    }
    // Sends the help event itself, so no hover delay has to pass. The result is empty when no tip
    // is showing, which makes a missing tip fail the comparison with the expected text.
    static QString toolTipAt(InspirationsPage* page, QPoint at) {
        QToolTip::hideText();
        QWidget* viewport = page->scrollArea()->viewport();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // The rectangle is in viewport coordinates, the same ones that pinRect() and cardRect() are
    // used with in clickCard().
    static QImage paintedAt(InspirationsPage* page, const QRect& rect) {
        page->scrollArea()->viewport()->repaint();
        return page->scrollArea()->viewport()->grab(rect).toImage();
    }
    // Counts the pin requests of this record since the service began to record. The count is not
    // reset between steps, so a step that must send nothing is checked by the number staying the
    // same.
    qsizetype pins(const QString& id) {
        return service().requests(QStringLiteral("PUT"), QStringLiteral("/api/inspirations/") + id + "/pin").size();
    }

    // Owns the window; window() and showList() hand out borrowed pointers into it.
    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(InspirationPagesTest, PressingAPinTwiceSendsOneChange) {
    const InspirationRecord record = seedRecord(QStringLiteral("pin once"), QStringLiteral("Pin"));
    InspirationsPage* page = showList();
    const QString key = QStringLiteral("idea:") + record.id();
    ASSERT_TRUE(spinUntil([&] { return cardIndex(page, key).isValid(); }));
    // The rectangle is taken once, before any click, so that both clicks land on the same spot
    // whatever the first one starts.
    const QRect unpinnedPin = page->cards()->pinRect(cardIndex(page, key));
    ASSERT_FALSE(unpinnedPin.isEmpty());
    // Kept for the comparison further down, where the pin of the pinned card must look different.
    const QImage unpinnedLook = paintedAt(page, unpinnedPin);
    EXPECT_EQ(toolTipAt(page, unpinnedPin.center()), inspirationText(page, QStringLiteral("pinIdea")));
    // Nothing is awaited between the two clicks, so the second comes before the test has seen the
    // first change settle.
    clickCard(page, unpinnedPin.center());
    clickCard(page, unpinnedPin.center());
    ASSERT_TRUE(spinUntil([&] { return serviceRecords()[0]["pinnedAt"].is_number(); }));
    // The requests are counted only after the service has the pin time and no pin is in flight any
    // more; counting earlier could miss a second request that is still on its way.
    ASSERT_TRUE(spinUntil([&] { return page->controller()->state().pinsInFlight.isEmpty(); }));
    EXPECT_EQ(pins(record.id()), 1);
    // A click on the card's text opens the record and changes no pin.
    clickCard(page, page->cards()->cardRect(cardIndex(page, key)).topLeft() + QPoint(40, 90));
    // Gives a wrongly started pin request the chance to go out before the count is read again.
    runPendingEvents();
    EXPECT_EQ(pins(record.id()), 1);
    // Once pinned, the card's pin shows it and unpins: a pin time of null is not pinned.
    const QString pinnedKey = QStringLiteral("pinned:") + record.id();
    // Once pinned, the record is looked up under "pinned:" instead of "idea:". The wait covers
    // both the arrival of that row and its card reporting the pin, since the two lookups below use
    // the row without further checks.
    ASSERT_TRUE(spinUntil([&] {
        const QModelIndex pinned = cardIndex(page, pinnedKey);
        return pinned.isValid() && InspirationCardPainter::pinned(cardOf(page, pinned));
    }));
    const QRect pinnedPin = page->cards()->pinRect(cardIndex(page, pinnedKey));
    EXPECT_NE(paintedAt(page, pinnedPin), unpinnedLook) << "a pinned card draws another pin";
    EXPECT_EQ(toolTipAt(page, pinnedPin.center()), inspirationText(page, QStringLiteral("unpinIdea")));
    clickCard(page, pinnedPin.center());
    ASSERT_TRUE(spinUntil([&] { return serviceRecords()[0]["pinnedAt"].is_null(); }));
    // The service having dropped the pin is not enough: the list must also have caught up, or the
    // lookup of the "idea:" row below would run against the rows from before the unpin.
    ASSERT_TRUE(spinUntil(
        [&] { return page->controller()->state().pinnedTotal == 0 && !page->controller()->state().loading; }));
    ASSERT_TRUE(cardIndex(page, key).isValid());
    EXPECT_FALSE(InspirationCardPainter::pinned(cardOf(page, cardIndex(page, key))));
    // The place of the pin is asked for again because the card has moved between sections. This
    // third change shows that a pin stays usable after an unpin.
    clickCard(page, page->cards()->pinRect(cardIndex(page, key)).center());
    EXPECT_TRUE(spinUntil([&] { return serviceRecords()[0]["pinnedAt"].is_number(); }));
}

TEST_F(InspirationPagesTest, ADraftCardOpensItsEditorOnAClickOrEnterButNotAfterADrag) {
    // The second argument is the local id, which gives the card its key "local:g1". With no record
    // passed, this is a draft of a new idea and the list has no "idea:" card for it.
    await(drafts()->saveDraft(QStringLiteral("an unsent draft"), QStringLiteral("g1"), std::nullopt, {},
                                  QStringLiteral("Draft")));
    InspirationsPage* page = showList();
    const QString key = QStringLiteral("local:g1");
    ASSERT_TRUE(spinUntil([&] { return cardIndex(page, key).isValid(); }));
    const QModelIndex card = cardIndex(page, key);
    EXPECT_TRUE(page->cards()->pinRect(card).isEmpty()) << "a draft has no pin";
    EXPECT_EQ(page->cards()->excerptText(card).trimmed(), QStringLiteral("an unsent draft"));
    const QRect rect = page->cards()->cardRect(card);

    // Pressed on the card, released after a drag: a scroll, not a tap.
    QWidget* viewport = page->scrollArea()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, rect.center());
    // The 40 pixels are well above Qt's default drag distance of 10, so the movement cannot pass
    // for an unsteady click.
    QTest::mouseMove(viewport, rect.center() + QPoint(0, 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rect.center() + QPoint(0, 40));
    runPendingEvents();
    // Checked after the pending events have run, so that a dialog opened with a delay would be
    // noticed too.
    EXPECT_EQ(shownRoute(), nullptr);

    clickCard(page, rect.center());
    ASSERT_TRUE(spinUntil([&] { return shownRoute() && shownRoute()->findChild<InspirationEditor*>(); }));
    shownRoute()->close();
    // The first dialog must be gone before Enter is pressed, or it would satisfy the last wait on
    // its own.
    ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));

    auto* list = qobject_cast<QAbstractItemView*>(page->scrollArea());
    ASSERT_NE(list, nullptr);
    list->setFocus();
    // The keyboard acts on the view's current index and not on the place last clicked, so the card
    // is made current first, with a freshly looked-up index.
    list->setCurrentIndex(cardIndex(page, key));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return shownRoute() && shownRoute()->findChild<InspirationEditor*>(); }));
}

// A painted card is read as what it shows: its date (or a draft's state), its
// title, its excerpt as plain text (its list bullet too) and, once pinned, that it is.
TEST_F(InspirationPagesTest, ACardIsReadAsItsDateTitleExcerptAndPin) {
    // The Markdown is chosen for its traces: the asterisks must vanish, the paragraph break
    // becomes a space and the dash becomes a bullet, which gives "Walk every day • slowly".
    const InspirationRecord record = seedRecord(QStringLiteral("Walk **every** day\n\n- *slowly*"), QStringLiteral("Habit"));
    await(drafts()->saveDraft(QStringLiteral("an unsent draft"), QStringLiteral("g1"), std::nullopt, {},
                                  QStringLiteral("Draft")));
    InspirationsPage* page = showList();
    // This must be the recording time that seedRecord() gives a record; the start of the expected
    // text depends on it. The date is formatted for the page, so it follows the page's language.
    const QString date = inspirationDate(page, 1767225600000);
    // The expected word is chosen by the page's language as well, which keeps the test independent
    // of the language it runs in.
    const QString pinned = appInlineText(page, "置顶", "置頂", "Pinned");
    // Looks the row up on every call. A key that is not listed gives an invalid index, whose data
    // is empty, so the comparison fails with an empty text and nothing is dereferenced.
    const auto spoken = [&](const QString& key) { return cardIndex(page, key).data(Qt::AccessibleTextRole).toString(); };
    const QString idea = QStringLiteral("idea:") + record.id();
    ASSERT_TRUE(spinUntil([&] { return cardIndex(page, idea).isValid() && cardIndex(page, QStringLiteral("local:g1")).isValid(); }));
    EXPECT_EQ(spoken(idea), date + QStringLiteral(", Habit, Walk every day • slowly")) << spoken(idea).toStdString();
    const QString draft = spoken(QStringLiteral("local:g1"));
    EXPECT_TRUE(draft.endsWith(QStringLiteral(", Draft, an unsent draft"))) << draft.toStdString();
    EXPECT_FALSE(draft.startsWith(date) || draft.contains(pinned)) << "a draft reads its state, and it has no pin";

    // Pinning goes through the card itself, so the spoken text below is that of a row the list has
    // rebuilt.
    clickCard(page, page->cards()->pinRect(cardIndex(page, idea)).center());
    const QString pinnedKey = QStringLiteral("pinned:") + record.id();
    ASSERT_TRUE(spinUntil([&] { return cardIndex(page, pinnedKey).isValid(); }));
    EXPECT_EQ(spoken(pinnedKey), date + QStringLiteral(", Habit, Walk every day • slowly, ") + pinned)
        << spoken(pinnedKey).toStdString();
    // The rows that keep their widgets (the pinned fold, the heading) read as their keys.
    int widgetRows = 0;
    for (int row = 0; row < page->model()->rowCount(); ++row) {
        PagedListModel* model = page->model();
        // Passes over rows without an entry and cards the delegate paints; what remains are
        // entries shown by widgets. The order of the two tests matters, as only an item row is
        // asked for its entry and cast.
        if (model->kindOf(row) != PagedListModel::RowKind::item ||
            InspirationListDelegate::paintsItem(std::any_cast<const InspirationListItem&>(model->entryAt(row).item))) {
            continue;
        }
        ++widgetRows;
        EXPECT_EQ(model->index(row).data(Qt::AccessibleTextRole).toString(), model->entryAt(row).key);
    }
    // Without this the loop would also pass if it had found no such row and compared nothing.
    EXPECT_GT(widgetRows, 0);
}

TEST_F(InspirationPagesTest, AChangeWhileScrolledDownOnlyOffersTheUpdate) {
    // Eight cards in a window 420 pixels high make the list taller than its viewport, which the
    // scrolling below needs.
    for (int i = 0; i < 8; ++i) {
        seedRecord(QStringLiteral("note %1").arg(i), QStringLiteral("Title %1").arg(i));
    }
    InspirationsPage* page = showList(AppThemePreset::classicLight, {700, 420});
    // A scroll bar clamps its value to its range, so setValue(200) may end lower. With a maximum
    // above 10 the list is in any case left away from its top.
    ASSERT_TRUE(spinUntil([&] { return page->scrollArea()->verticalScrollBar()->maximum() > 10; }));
    page->scrollArea()->verticalScrollBar()->setValue(200);
    const qsizetype before = service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size();
    // Raising the counter announces a change without making one, so any list request after this
    // point can only come from the page's reaction to it.
    raiseInspirationCounter(container(), inspirationRefreshProvider);
    runPendingEvents();
    EXPECT_TRUE(page->updatesButton()->isVisible());
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size(), before);
    // Returning to the top is what takes the offered update: the flag clears, the button goes and
    // the request count rises above the one noted before.
    page->scrollArea()->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(spinUntil([&] { return !page->controller()->state().hasUpdates; }));
    EXPECT_GT(service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size(), before);
    EXPECT_FALSE(page->updatesButton()->isVisible());
}

// The editor shown over the window sits on the theme's dialog panel, not on the toolkit's grey.
TEST_F(InspirationPagesTest, TheEditorDialogSitsOnTheThemesPanel) {
    // Both brightnesses are tried, so a fixed colour that happens to fit one theme still fails on
    // the other.
    for (const AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::classicDark}) {
        SCOPED_TRACE(int(preset));
        QWidget* host = window(preset);
        auto showing = showInspirationEditor(host, container(), std::nullopt, std::nullopt);
        // The call above returns before the dialog is up; the editor is therefore looked for until
        // it appears inside the shown route.
        ASSERT_TRUE(spinUntil([&] { return shownRoute() && shownRoute()->findChild<InspirationEditor*>(); }));
        AppDialogRoute* route = shownRoute();
        auto* dialog = route->findChild<AppAdaptiveAlertDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Before the layout has run the panel has no width, and the sample point worked out from
        // its rectangle would not lie on it.
        ASSERT_TRUE(spinUntil([&] { return dialog->panel()->width() > 0 && route->isVisible(); }));
        // The picture is taken of the route, so the panel's rectangle is mapped into the route's
        // coordinates first. Pixels are then read with these logical coordinates, which fits a
        // device pixel ratio of 1.
        const QRect panel(dialog->panel()->mapTo(route, QPoint()), dialog->panel()->size());
        const QImage picture = route->grab().toImage();
        // Beside the editor's fields, halfway down the panel's left edge.
        EXPECT_EQ(picture.pixelColor(panel.left() + 6, panel.center().y()).rgb(),
                  AppTheme::of(host)->scheme.surfaceContainerLowest.rgb());
        route->close();
        ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));
    }
}

// The editor, the filter dialog, the tag manager and the tag name dialog in
// windows narrower than their preferred width: each shrinks with the window,
// and the buttons at its end are whole and inside it.
TEST_F(InspirationPagesTest, EveryDialogKeepsItsButtonsInsideANarrowWindow) {
    // open only starts a dialog and drops its answer; the test closes the route itself. buttons
    // holds object names, so the check does not depend on the language of the labels.
    struct Dialog {
        const char* name;
        std::function<void(QWidget*)> open;
        QStringList buttons;
    };
    ProviderContainer& shared = container();
    const std::vector<Dialog> dialogs{
        {"editor",
         [&](QWidget* host) { showInspirationEditor(host, shared, std::nullopt, std::nullopt).then([] {}); },
         {QStringLiteral("inspiration-editor-close"), QStringLiteral("inspiration-editor-save")}},
        {"filters",
         [&](QWidget* host) { showInspirationFilterDialog(host, shared, {}, {}).then([](auto) {}); },
         {QStringLiteral("inspiration-filter-cancel"), QStringLiteral("inspiration-filter-apply")}},
        {"tags",
         [&](QWidget* host) { showInspirationTags(host, shared).then([] {}); },
         {QStringLiteral("inspiration-add-tag"), QStringLiteral("inspiration-tags-ok")}},
        {"tag name",
         [](QWidget* host) { askInspirationTagName(host, std::nullopt, 12).then([](auto) {}); },
         {QStringLiteral("inspiration-tag-name-cancel"), QStringLiteral("inspiration-tag-name-save")}},
    };
    // Four dialogs at two widths make eight runs, each in a new window.
    for (const QSize size : {QSize(600, 760), QSize(400, 760)}) {
        for (const Dialog& dialog : dialogs) {
            SCOPED_TRACE(std::string(dialog.name) + " at " + std::to_string(size.width()));
            QWidget* host = window(AppThemePreset::classicLight, size);
            dialog.open(host);
            ASSERT_TRUE(spinUntil([&] { return shownRoute() != nullptr; }));
            AppDialogRoute* route = shownRoute();
            // Positions are read only once the views have settled, because sizes from before the
            // final layout would say nothing about what the user sees.
            ASSERT_TRUE(viewsSettled());
            for (const QString& name : dialog.buttons) {
                SCOPED_TRACE(name.toStdString());
                auto* button = route->findChild<QPushButton*>(name);
                ASSERT_NE(button, nullptr);
                // Maps the button into the route's coordinates, where the route's own rect() is
                // the window's area.
                const QRect inRoute(button->mapTo(route, QPoint()), button->size());
                EXPECT_TRUE(button->isVisible());
                // The visible region leaves out what parent widgets clip. A button 80 pixels wide
                // that loses 10 at the dialog's edge has a region only 70 wide, which differs from
                // its own rectangle even if the button lies inside the window.
                EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << "cut by the dialog";
                EXPECT_TRUE(route->rect().contains(inRoute)) << "outside the window";
            }
            route->close();
            // The next run takes whatever route is shown first, so the old one has to be gone by
            // then.
            ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));
        }
    }
}

TEST_F(InspirationPagesTest, AnEditorClosedWithinTheAutosaveDelayStillWritesTheDraft) {
    QWidget* host = window();
    // The test never advances these timers, so the delayed write cannot happen by itself and a
    // draft found later must come from closing the editor.
    auto timers = std::make_shared<ManualTimers>();
    auto* editor = new InspirationEditor(container(), QStringLiteral("d1"), std::nullopt, host, timers);
    editor->show();
    // Typing waits for the load, since the fields are locked until it has ended.
    ASSERT_TRUE(spinUntil([&] { return editor->loaded(); }));
    editor->contentField()->setPlainText(QStringLiteral("typed just now"));
    delete editor;  // closed before the 300 ms write
    // The write started by the destructor finishes after the editor is gone, so the stored draft
    // is asked for repeatedly and not just once.
    ASSERT_TRUE(spinUntil([&] { return await(drafts()->draft(QStringLiteral("d1"))).has_value(); }));
    EXPECT_EQ((*await(drafts()->draft(QStringLiteral("d1"))))["content"], "typed just now");

    // Saved: queued and read-only until the sync delivers it.
    auto* again = new InspirationEditor(container(), QStringLiteral("d1"), std::nullopt, host, timers);
    again->show();
    // Save stays locked until the whole draft, limits included, has been read.
    ASSERT_TRUE(spinUntil([&] { return again->loaded(); }));
    EXPECT_EQ(again->contentField()->toPlainText(), "typed just now");
    again->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return again->syncState() == QLatin1String("queued"); }));
    EXPECT_TRUE(again->contentField()->isReadOnly());
    // The editor's state and the stored one are checked separately: the first is what the user
    // sees, the second is what the sync will find.
    EXPECT_EQ(syncState(QStringLiteral("d1")), QStringLiteral("queued"));
}

TEST_F(InspirationPagesTest, AnEditorClosedWhileOpeningARecordFetchesNothingMore) {
    // Only on the service: the editor's cached read misses, and a live editor would fetch it next.
    const InspirationRecord record = seedRecord(QStringLiteral("not downloaded"));
    // Keeping a shared pointer of its own lets the test watch the use count: every extra owner is
    // a piece of work that has not finished.
    const std::shared_ptr<InspirationReads> reads = this->reads();
    // The drafts the editor also reads hold the reads for as long as the container keeps them.
    const std::shared_ptr<InspirationDrafts> drafts = this->drafts();
    // Taken after the drafts exist, as they are owners too. Taken any earlier, the count could
    // never be expected to come back to this value.
    const long idle = reads.use_count();
    // Closed while its first cached read is still on its way.
    delete new InspirationEditor(container(), std::nullopt, record.id(), window());
    // Every read the editor started holds the reads until it has settled.
    ASSERT_TRUE(spinUntil([&] { return reads.use_count() == idle; }));
    // Looks through the whole log of the service. The prefix covers the list, single records and
    // everything below them, so any fetch of an inspiration made after the closing would show up.
    for (const RecordedRequest& request : service().requests()) {
        EXPECT_FALSE(request.method == QLatin1String("GET") && request.path.startsWith(QLatin1String("/api/inspirations")))
            << request.path.toStdString();
    }
}

TEST_F(InspirationPagesTest, ARefusedSaveIsReviewedBesideTheServiceTextAndOnlyEditUnlocksIt) {
    const InspirationRecord record = seedRecord(QStringLiteral("first text"));
    const QString localId = QStringLiteral("refused");
    // The draft is made from the seeded record and so carries that record's version, which decides
    // below whether its save is accepted.
    await(drafts()->saveDraft(QStringLiteral("typed here"), localId, record, {}, {}));
    // Queuing only marks the draft for sending; it goes out with the explicit syncDraft() call,
    // which leaves time for the other device to be first.
    await(drafts()->queueDraft(localId));
    // Another device changes the record first: the queued save is refused as stale.
    await(otherDevice().request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + record.id(),
                                       {.body = Json{{"title", ""},
                                                     {"content", "changed elsewhere"},
                                                     {"recordedAt", 1},
                                                     {"tagIds", Json::array()},
                                                     {"requestId", "other-device"}},
                                        .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));
    // The sync is expected to fail with a message, and the failure must also be kept in the draft
    // as the state "review", from which the editor starts below.
    EXPECT_FALSE(failureMessage([&] { await(drafts()->syncDraft(localId, nullptr)); }).isEmpty());
    ASSERT_EQ(syncState(localId), QStringLiteral("review"));

    QWidget* host = window();
    auto* editor = new InspirationEditor(container(), localId, std::nullopt, host);
    editor->show();
    ASSERT_TRUE(spinUntil([&] { return editor->syncState() == QLatin1String("review"); }));
    EXPECT_TRUE(editor->contentField()->isReadOnly());
    // Plays one whole review with the given answer: it opens the dialog, checks that both texts
    // stand there, clicks the answer and waits for the editor to take it in. A failed ASSERT
    // inside leaves only this lambda and not the test.
    const auto review = [&](const char* answer) {
        editor->reviewButton()->click();
        AppDialogRoute* route = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            // The route is fetched again on every try, since the dialog appears some time after
            // the click and its answer button is looked up inside it.
            route = shownRoute();
            return route && route->findChild<QPushButton*>(QLatin1String(answer));
        }));
        // When no dialog came there is nothing to inspect, and the lookups below would go through
        // a null pointer.
        if (!route) {
            return;
        }
        auto* typed = route->findChild<QTextBrowser*>(QStringLiteral("inspiration-review-typed"));
        auto* server = route->findChild<QTextBrowser*>(QStringLiteral("inspiration-review-server"));
        ASSERT_TRUE(typed && server);
        EXPECT_EQ(typed->toPlainText().trimmed(), QStringLiteral("typed here"));
        EXPECT_EQ(server->toPlainText().trimmed(), QStringLiteral("changed elsewhere"));
        route->findChild<QPushButton*>(QLatin1String(answer))->click();
        // The answer is handled asynchronously. The button being enabled again is the sign to go
        // on; without this wait the caller would read the state from before the answer.
        EXPECT_TRUE(spinUntil([&] { return editor->reviewButton()->isEnabled(); }));
        EXPECT_TRUE(viewsSettled());
    };

    review("inspiration-confirm-no");
    EXPECT_EQ(editor->syncState(), QStringLiteral("review")) << "a declined review leaves the draft refused";
    EXPECT_TRUE(editor->contentField()->isReadOnly());
    // The journal entry "save:refused" stands for the refused save. It has to outlast a declined
    // review and to be gone once editing is unlocked, which is checked again after the second
    // answer.
    EXPECT_TRUE(entry(QStringLiteral("save:") + localId));

    review("inspiration-confirm-yes");
    ASSERT_TRUE(spinUntil([&] { return editor->syncState() == QLatin1String("draft"); }));
    EXPECT_FALSE(editor->contentField()->isReadOnly());
    EXPECT_EQ(editor->contentField()->toPlainText(), QStringLiteral("typed here")) << "nothing typed is lost";
    EXPECT_FALSE(entry(QStringLiteral("save:") + localId));
    // The draft was made at version 1 and the other device's change produced version 2, so a save
    // from here on names the version the service really has.
    EXPECT_EQ((*await(drafts()->draft(localId)))["version"], 2) << "the draft now edits the latest version";
}

TEST_F(InspirationPagesTest, TheEditorCountsCodePointsChecksTheTextAndFormatsIt) {
    QWidget* host = window();
    // The refusals are compared as English sentences, so the language is fixed before the editor
    // is created.
    host->setLocale(QLocale(QLocale::English));
    auto timers = std::make_shared<ManualTimers>();
    auto* editor = new InspirationEditor(container(), std::nullopt, std::nullopt, host, timers);
    editor->show();
    ASSERT_TRUE(spinUntil([&] { return editor->loaded(); }));
    auto* counter = editor->findChild<QLabel*>(QStringLiteral("inspiration-content-counter"));
    ASSERT_NE(counter, nullptr);
    // An empty refusal means that the text may be saved.
    struct Case {
        QString content;
        QString counter;
        std::optional<QString> refusal;
    };
    // The counter takes the text as typed: "  a  " is 2 + 1 + 2 = 5. The emoji is two UTF-16 units
    // in a QString but one code point, so it counts as 1. Space, line break, tab and space count
    // as 4 and are still refused as blank. With 5001 letters the text is one over the limit, and
    // the counter shows the full number.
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
        // Read straight after the text is set, so the counter has to follow within the change
        // itself, without a timer or a turn of the event loop.
        EXPECT_EQ(counter->text(), c.counter) << c.content.left(8).toStdString();
        EXPECT_EQ(editor->validation(), c.refusal) << c.content.left(8).toStdString();
    }
    // A refused save writes nothing to the journal.
    editor->contentField()->setPlainText(QStringLiteral("   "));
    editor->saveButton()->click();
    runPendingEvents();
    // No local id was passed in, so the editor chose its own and the journal key has to be built
    // from that one.
    EXPECT_FALSE(entry(QStringLiteral("save:") + editor->localId()));

    // The bold button wraps the selection, which stays selected.
    editor->contentField()->setPlainText(QStringLiteral("abc"));
    // textCursor() returns a copy, so the selection takes effect only through setTextCursor().
    // Moving from position 1 to 2 with the anchor kept selects the "b" of "abc".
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
    // The menu gets its rows once the tags have been read, so the search is repeated until the tag
    // is there. The row is checked in the same step that ends the wait, so this happens once.
    ASSERT_TRUE(spinUntil([&] {
        for (QAction* row : picker->menu()->actions()) {
            if (row->objectName() == QLatin1String("inspiration-tag-option:builtin-casual")) {
                row->setChecked(true);
                return true;
            }
        }
        return false;
    }));
    // The selection holds the tag's id while the button shows its name; both are checked because
    // the name has to be looked up from the loaded tags.
    EXPECT_EQ(picker->selection(), QStringList{QStringLiteral("builtin-casual")});
    EXPECT_EQ(picker->text(), QStringLiteral("Casual"));
}

// A view made before it is placed in the window speaks the window's language, not the process's.
TEST_F(InspirationPagesTest, TheEditorAndTheListSpeakTheWindowsLanguageNotTheProcesss) {
    // A default-constructed QLocale is the process default at this moment. It is kept so that the
    // process-wide setting can be put back before other tests run.
    const QLocale process;
    // Simplified Chinese is the language of neither case below, so a text taken from the process
    // instead of the window gives itself away.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const struct {
        const char* name;
        QLocale window;
        QString heading, titleHint, contentHint, save, newIdea;
    } cases[] = {
        {"English", QLocale(QLocale::English), "Capture an idea", "Title (optional)",
         "Write your thought using plain text or Markdown", "Save", "Capture an idea"},
        {"Traditional Chinese", QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
         "記錄靈感", "標題（選填）", "寫下靈感，支援 Markdown 格式", "儲存", "記錄靈感"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* host = window();
        host->setLocale(c.window);
        // Created without a parent, so no window language can be known yet; the texts have to
        // change when the view is placed. setParent() hides a widget, which is why show() follows
        // it.
        auto* editor = new InspirationEditor(container(), std::nullopt, std::nullopt);
        editor->setParent(host);
        editor->show();
        EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("inspiration-editor-heading"))->text(), c.heading);
        EXPECT_EQ(editor->titleField()->placeholderText(), c.titleHint);
        EXPECT_EQ(editor->contentField()->placeholderText(), c.contentHint);
        EXPECT_EQ(editor->saveButton()->text(), c.save);
        auto* page = new InspirationsPage(container());
        page->setParent(host);
        page->show();
        EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("inspiration-new"))->text(), c.newIdea);
        // Both views finish their loads before they are deleted, so that no read of this case runs
        // on into the next one.
        ASSERT_TRUE(spinUntil([&] { return editor->loaded() && !page->controller()->state().loading; }));
        delete editor;
        delete page;
    }
    QLocale::setDefault(process);
    // A language change while shown changes the texts too.
    QWidget* host = window();
    host->setLocale(QLocale(QLocale::English));
    auto* editor = new InspirationEditor(container(), std::nullopt, std::nullopt, host);
    editor->show();
    // The locale passes down to children that set none of their own, and the new label is expected
    // at once, without a wait.
    host->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("保存"));
    ASSERT_TRUE(spinUntil([&] { return editor->loaded(); }));
}

TEST_F(InspirationPagesTest, TheEditorCopiesPreviewsAndStatesItsLimits) {
    QWidget* host = window();
    host->setLocale(QLocale(QLocale::English));
    auto timers = std::make_shared<ManualTimers>();
    auto* editor = new InspirationEditor(container(), std::nullopt, std::nullopt, host, timers);
    editor->show();
    auto* copy = editor->findChild<QToolButton*>(QStringLiteral("inspiration-copy-text"));
    auto* preview = editor->findChild<QPushButton*>(QStringLiteral("inspiration-preview-markdown"));
    ASSERT_TRUE(copy && preview);
    ASSERT_TRUE(spinUntil([&] { return editor->loaded(); }));
    // With title and text empty, copying and previewing have nothing to work on, and both are
    // checked as disabled only after the load, when the editor is otherwise usable.
    EXPECT_FALSE(copy->isEnabled()) << "nothing to copy yet";
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_EQ(preview->text(), "Preview Markdown");

    editor->titleField()->setText(QStringLiteral("Plan"));
    editor->contentField()->setPlainText(QStringLiteral(" **bold** "));
    ASSERT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->toolTip(), "Copy text");
    copy->click();
    // Title and text are joined by an empty line, and the spaces around the text stay: "Plan" and
    // " **bold** " give "Plan", two line breaks and the text with its blanks.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Plan\n\n **bold** ")) << "as typed, untrimmed";
    EXPECT_EQ(copy->toolTip(), "Copied");
    editor->contentField()->setPlainText(QStringLiteral("**bold**"));
    EXPECT_EQ(copy->toolTip(), "Copy text") << "a change clears the check mark";

    preview->click();
    QWidget* body = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The preview opens in a window of its own, outside the editor's children, so every
        // top-level widget is searched. Once found, the body is kept for the rest of the loop.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            body = body ? body : top->findChild<QWidget*>(QStringLiteral("inspiration-preview-body"));
        }
        return body != nullptr;
    }));
    // Searched from the preview's own window, so that the button pressed belongs to this dialog.
    QPushButton* back = body->window()->findChild<QPushButton*>(QStringLiteral("inspiration-preview-back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), "Back");
    back->click();

    auto* tagsHeading = editor->findChild<QLabel*>(QStringLiteral("inspiration-editor-tags-heading"));
    ASSERT_TRUE(tagsHeading);
    EXPECT_EQ(tagsHeading->text(), "Tags (optional)");
}

TEST_F(InspirationPagesTest, AnEditorWhoseLoadFailedStaysLockedWithARetry) {
    QWidget* host = window();
    host->setLocale(QLocale(QLocale::English));
    auto* editor = new InspirationEditor(container(), std::nullopt, QStringLiteral("no-such-record"), host);
    editor->show();
    // The failure area exists from the start and is merely hidden, so it is found without waiting
    // and its hidden flag tells when the load has failed.
    QWidget* failure = editor->findChild<QWidget*>(QStringLiteral("inspiration-editor-failure"));
    ASSERT_TRUE(spinUntil([&] { return !failure->isHidden(); }));
    EXPECT_FALSE(editor->loaded());
    EXPECT_TRUE(editor->titleField()->isReadOnly());
    EXPECT_TRUE(editor->contentField()->isReadOnly());
    // Saving stays off along with the fields: an editor that could not read its record has no text
    // that could be written back.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    auto* panel = failure->findChild<OperationErrorPanel*>();
    ASSERT_TRUE(panel);
    auto* retry = panel->findChild<QPushButton*>(QStringLiteral("operation-error-retry"));
    ASSERT_TRUE(retry) << "the panel offers a retry of the load";
    // The failed load has already asked for this record, so only a rise above this number shows
    // that the retry sent a request.
    const auto before = service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations/no-such-record")).size();
    retry->click();
    ASSERT_TRUE(spinUntil([&] {
        return service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations/no-such-record")).size() > before;
    }));
    // The record still does not exist, so the retry has to end in the same failure, with the
    // editor not loaded.
    ASSERT_TRUE(spinUntil([&] { return !failure->isHidden(); }));
    EXPECT_FALSE(editor->loaded());
}

TEST_F(InspirationPagesTest, TheDetailPageShowsItsActionsOnceAfterEveryReload) {
    const InspirationRecord record = seedRecord(QStringLiteral("read twice"), QStringLiteral("Twice"));
    QWidget* host = window();
    auto* detail = new InspirationDetailPage(container(), record.id(), host);
    detail->resize(host->size());
    detail->show();
    ASSERT_TRUE(spinUntil([&] { return detail->findChild<QPushButton*>(QStringLiteral("inspiration-detail-pin")); }));
    // The argument alternates between true, false and true, so both ways of reloading are mixed
    // and follow each other.
    for (int i = 0; i < 3; ++i) {
        await(detail->reload(i % 2 == 0));
    }
    runPendingEvents();
    const auto shown = [&](const char* name) {
        int count = 0;
        // Looks at all buttons of that name, as findChild() would stop at the first and hide a
        // duplicate. Only visible ones count, because buttons of an earlier drawing may still hang
        // in the object tree.
        for (QPushButton* button : detail->findChildren<QPushButton*>(QLatin1String(name))) {
            count += button->isVisible() ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(shown("inspiration-detail-edit"), 1);
    EXPECT_EQ(shown("inspiration-detail-pin"), 1);
    EXPECT_EQ(shown("inspiration-detail-delete"), 1);
}

// A record with a draft of it on the device: a queued draft waits for the
// sync and locks editing; a refused one asks for review and offers edit.
// Either way pin, delete and analyse wait for the draft to settle.
TEST_F(InspirationPagesTest, TheDetailPageTellsAQueuedDraftFromOneThatNeedsReview) {
    struct Case {
        const char* state;
        const char* hint;
        bool editable;
    };
    const Case cases[] = {{"queued", "Saved · Syncing automatically", false}, {"review", "Changes need review", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Each case has its own record and local id, so the draft left by the first one cannot
        // show on the second one's page.
        const InspirationRecord record = seedRecord(QStringLiteral("first text"));
        const QString localId = QStringLiteral("draft-") + QLatin1String(c.state);
        await(drafts()->saveDraft(QStringLiteral("typed here"), localId, record, {}, {}));
        await(drafts()->queueDraft(localId));
        // Comparing with a string_view compares the text; two plain char pointers would compare
        // addresses. The queued case skips the sync altogether and so stays queued.
        if (c.state == std::string_view("review")) {
            // Another device changes the record first: the queued save is refused as stale.
            await(otherDevice().request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + record.id(),
                                               {.body = Json{{"title", ""},
                                                             {"content", "changed elsewhere"},
                                                             {"recordedAt", 1},
                                                             {"tagIds", Json::array()},
                                                             {"requestId", "other-device"}},
                                                .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));
            EXPECT_FALSE(failureMessage([&] { await(drafts()->syncDraft(localId, nullptr)); }).isEmpty());
        }
        // The page is only worth looking at if the draft really is in the state the case names.
        ASSERT_EQ(syncState(localId), QLatin1String(c.state));
        QWidget* host = window();
        host->setLocale(QLocale(QLocale::English));
        auto* detail = new InspirationDetailPage(container(), record.id(), host);
        detail->resize(host->size());
        detail->show();
        // Searches again on every call, because a reload can replace the buttons and a kept
        // pointer would be to an old one.
        const auto button = [&](const char* name) { return detail->findChild<QPushButton*>(QLatin1String(name)); };
        ASSERT_TRUE(spinUntil([&] { return button("inspiration-detail-edit") && detail->findChild<QLabel*>(
                                                                                   QStringLiteral("inspiration-detail-draft")); }));
        // One more reload, with the events after it, makes the checks below see a page that was
        // drawn with the draft already in its final state.
        await(detail->reload(true));
        runPendingEvents();
        EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("inspiration-detail-draft"))->text(), QString::fromUtf8(c.hint));
        EXPECT_EQ(button("inspiration-detail-edit")->isEnabled(), c.editable);
        // The additional review button exists only for a refused draft; for a queued one it must
        // be missing, not just disabled.
        EXPECT_EQ(button("inspiration-detail-review-edit") != nullptr, c.editable);
        for (const char* locked : {"inspiration-detail-pin", "inspiration-detail-delete", "inspiration-detail-analyze"}) {
            ASSERT_NE(button(locked), nullptr) << locked;
            EXPECT_FALSE(button(locked)->isEnabled()) << locked;
        }
    }
}

// An analysis whose request never reached the service: its recovery finds no
// invocation, so the page sends the journaled request again, and the analysis
// ends as a discussion with nothing left to recover.
TEST_F(InspirationPagesTest, ALostAnalysisRequestIsSentAgainByItsRecovery) {
    const InspirationRecord record = seedRecord(QStringLiteral("an idea to analyse"), QStringLiteral("Idea"));
    // Started through the service object and not by the page, so that only the journal knows of
    // the request when the page opens.
    await(analyses()->startAnalysis(record, await(reads()->metadata())));
    const QString key = QStringLiteral("analysis:") + record.id();
    // Read before the recovery, as the journal entry is removed when the analysis has gone
    // through.
    const Json requestId = (*entry(key))["requestId"];
    QWidget* host = window();
    auto* detail = new InspirationDetailPage(container(), record.id(), host);
    detail->resize(host->size());
    detail->show();
    // The page draws itself again after every read: only its shown widgets count.
    const auto shownButton = [&](const QString& name, QWidget* in) -> QPushButton* {
        for (QPushButton* button : in->findChildren<QPushButton*>(name)) {
            if (button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    };
    // The page may delete this button in any drawing between two polls. A QPointer turns null
    // then, where a plain pointer would be left dangling.
    QPointer<QPushButton> recover;
    ASSERT_TRUE(spinUntil([&] {
        // Cleared on each try, so that a button from an earlier drawing does not count when the
        // present one has no card.
        recover = nullptr;
        for (QFrame* card : detail->findChildren<QFrame*>(QStringLiteral("inspiration-recovery:") + key)) {
            if (card->isVisible()) {
                recover = card->findChild<QPushButton*>();
            }
        }
        QPushButton* analyse = shownButton(QStringLiteral("inspiration-detail-analyze"), detail);
        // The analyse button is part of the condition so that the check after the wait can use it
        // without a null test.
        return recover && recover->isEnabled() && analyse;
    }));
    EXPECT_FALSE(shownButton(QStringLiteral("inspiration-detail-analyze"), detail)->isEnabled())
        << "no second analysis while one is pending";
    recover->click();
    // The journal entry going away is the first sign of success; the discussion appears on the
    // page only after another read, and so gets a wait of its own.
    ASSERT_TRUE(spinUntil([&] { return !entry(key).has_value(); }));
    ASSERT_TRUE(spinUntil([&] {
        for (QPushButton* button : detail->findChildren<QPushButton*>()) {
            if (button->objectName().startsWith(QLatin1String("inspiration-discussion:")) && button->isVisible()) {
                return true;
            }
        }
        return false;
    }));
    runPendingEvents();
    for (QFrame* card : detail->findChildren<QFrame*>(QStringLiteral("inspiration-recovery:") + key)) {
        EXPECT_FALSE(card->isVisible()) << "nothing left to recover";
    }
    const Json runs = service().state(QStringLiteral("ai_agents"))["u1"]["invocations"];
    // Exactly one run means two things: the lost request did arrive this time, and the recovery
    // did not start a second analysis beside it.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["requestId"], requestId) << "the journaled request, not a new one";
    EXPECT_TRUE(detail->streamedText()->text().isEmpty() || !detail->streamedText()->isVisible())
        << "the finished analysis is shown once, as its discussion";
}

// A card painted again after its record, state, size or theme changed looks
// as a painter that never saw it paints it, not as the picture it kept.
TEST_F(InspirationPagesTest, ACardPaintedAgainAfterAChangeShowsTheChange) {
    // Everything one painting depends on, gathered so that a change can alter a single part. The
    // record is held as Json, because the card only points to its data and that pointer is set
    // anew for each painting.
    struct Look {
        Json data;
        InspirationCard card;
        QSize size{420, 200};
        bool pinHovered = false;
        const QWidget* list = nullptr;
    };
    const QWidget* light = window();
    // A window of its own and not a second call of window(), which would destroy the light one
    // that the base look still points to.
    ThemedWindow dark(AppThemePreset::classicDark);
    const Look base{.data = {{"inspirationId", "a"},
                             {"version", 1},
                             {"title", "晨间散步"},
                             {"preview", "**今天**走路上班"},
                             {"recordedAt", 1'767'225'600'000LL},
                             {"tags", Json::array({{{"tagId", "reading"}, {"name", "阅读"}, {"version", 1}}})}},
                    .card = {.pinnable = true},
                    .list = light};
    const auto paint = [](InspirationCardPainter& painter, const Look& look) {
        // The image is 8 pixels larger each way, 428 by 208 for a card of 420 by 200, and the card
        // sits at (4, 4). That leaves a margin of 4 on all sides, so differences just outside the
        // card are compared as well.
        QImage image(look.size + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined content; without the fill, two equal paintings could differ
        // in pixels that the card leaves untouched.
        image.fill(QColor(0x80, 0x90, 0xA0));
        QPainter p(&image);
        InspirationCard card = look.card;
        const InspirationListEntry entry(look.data);
        // The entry lives only as long as this call, which is why it is attached to a copy of the
        // card and not to the look.
        card.data = &entry;
        // The key is the same for every look, so the painter cannot tell a changed card by its key
        // and has to notice the change in the rest.
        painter.paint(p, QStringLiteral("idea:a"), card, QRect(QPoint(4, 4), look.size), look.list, look.pinHovered);
        return image;
    };
    // Each entry changes one aspect of the base look. "draft" replaces the whole card state and so
    // takes away pinnable too; "wider" makes the card 460 pixels and the image 468.
    const std::vector<std::pair<const char*, std::function<void(Look&)>>> changes = {
        {"title", [](Look& l) { l.data["title"] = "傍晚散步"; }},
        {"excerpt", [](Look& l) { l.data["preview"] = "回来以后想把这些记下来"; }},
        {"pinned", [](Look& l) { l.data["pinnedAt"] = 1'767'225'600'000LL; }},
        {"tags", [](Look& l) { l.data["tags"] = Json::array(); }},
        {"pin busy", [](Look& l) { l.card.pinBusy = true; }},
        {"pin hovered", [](Look& l) { l.pinHovered = true; }},
        {"draft", [](Look& l) { l.card = {.local = true}; }},
        {"wider", [](Look& l) { l.size.rwidth() += 40; }},
        {"dark theme", [&dark](Look& l) { l.list = &dark.widget; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The painter has painted the base look once before the change, so it can hold a picture
        // of it. The fresh painter cannot, and sets the standard.
        InspirationCardPainter painter;
        const QImage before = paint(painter, base);
        Look changed = base;
        change(changed);
        const QImage after = paint(painter, changed);
        InspirationCardPainter fresh;
        EXPECT_EQ(after, paint(fresh, changed));
        // Guards the comparison above: if a change did not alter the picture, a kept one would
        // match as well and the case would prove nothing.
        EXPECT_NE(after, before);
    }
}

class InspirationGalleryTest : public InspirationPagesTest {
protected:
    // Saves the whole window that holds the host, not just the host. The name "list-light" becomes
    // inspirations-list-light.png in the gallery folder. Saving returns false if the file cannot
    // be written, which fails the test.
    void shoot(QWidget* host, const QString& name) {
        ASSERT_TRUE(viewsSettled());
        const QString folder = galleryFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(host->window()->grab().save(folder + QStringLiteral("/inspirations-") + name + ".png"));
    }
};

TEST_F(InspirationGalleryTest, ListDetailAndEditor) {
    // All data is seeded once, before the loop over the themes, so that the pictures of one view
    // differ in nothing but the theme.
    const InspirationRecord pinned =
        seedRecord(QStringLiteral("**Morning** walk: notice three *small* things\n\n- sky\n- [x] birds"),
                   QStringLiteral("Walk"), {QStringLiteral("builtin-important")});
    // Pinned with the version the record was seeded at; this takes it out of the plain records
    // counted below.
    await(writes()->setPinned(pinned.id(), pinned.version(), true));
    seedRecord(
        QStringLiteral("A thought without a title that goes on for a while, so that the card shows how "
                       "its preview is cut after a few lines of text in the list."));
    seedRecord(QStringLiteral("> a quote\n\n`code` and [a link](https://example.org)"), QStringLiteral("Mixed"),
               {QStringLiteral("builtin-casual")});
    await(drafts()->saveDraft(QStringLiteral("an unsent draft"), QStringLiteral("g1"), std::nullopt, {},
                                  QStringLiteral("Draft")));
    await(drafts()->saveDraft(QStringLiteral("queued for the sync"), QStringLiteral("g2"), std::nullopt, {}, {}));
    await(drafts()->queueDraft(QStringLiteral("g2")));
    // A refused edit of the pinned record, for the review picture.
    const InspirationRecord other = seedRecord(QStringLiteral("Before the change"), QStringLiteral("Changed"));
    await(drafts()->saveDraft(QStringLiteral("My **own** wording of the note"), QStringLiteral("g3"), other, {},
                                  QStringLiteral("Changed")));
    await(drafts()->queueDraft(QStringLiteral("g3")));
    // This change is accepted at version 1 before the draft "g3" is sent, so the sync that follows
    // is refused and leaves it in review for the pictures.
    await(otherDevice().request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + other.id(),
                                       {.body = Json{{"title", "Changed"},
                                                     {"content", "The text *another device* saved first"},
                                                     {"recordedAt", 1767225600000},
                                                     {"tagIds", Json::array()},
                                                     {"requestId", "gallery-other-device"}},
                                        .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));
    EXPECT_FALSE(failureMessage([&] { await(drafts()->syncDraft(QStringLiteral("g3"), nullptr)); }).isEmpty());
    await(writes()->saveTag(QStringLiteral("Reading"), std::nullopt));
    // Read after the new tag has been saved, so the filter dialog is given that one too.
    const std::vector<InspirationTag> tags = await(reads()->tags(false));
    const std::pair<AppThemePreset, QString> presets[] = {{AppThemePreset::classicLight, QStringLiteral("light")},
                                                          {AppThemePreset::classicDark, QStringLiteral("dark")},
                                                          {AppThemePreset::liquidGlassLight, QStringLiteral("glass-light")},
                                                          {AppThemePreset::liquidGlassDark, QStringLiteral("glass-dark")}};
    // Every theme yields seven pictures: list, detail, editor, refused editor, review, tags and
    // filters. Four themes make 28 files.
    for (const auto& [preset, name] : presets) {
        InspirationsPage* page = showList(preset, {900, 900});
        // Four records are seeded and one of them is pinned, so three remain in the plain list.
        // Waiting for that number keeps a half-filled list out of the picture.
        ASSERT_TRUE(spinUntil([&] { return page->controller()->state().records.size() == 3u; }));
        shoot(page, QStringLiteral("list-") + name);

        // Each of these calls destroys the window before it, so the page photographed last must
        // not be used again.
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
        // The record's text in the field shows that the load has come through; before that the
        // picture would show an empty editor.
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
        // The dialog is a top-level widget of its own and is not part of the editor window's
        // picture, so the route is grabbed directly.
        EXPECT_TRUE(
            shownRoute()->grab().save(galleryFolder() + QStringLiteral("/inspirations-review-") + name + ".png"));
        // Answered with no, so that the draft stays refused: the next theme opens the same draft
        // and needs it in review again.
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
        // The filters are filled in with a keyword, a tag and a start date but no end date, so the
        // picture shows set and unset fields. The tags come from the list read above, while the
        // function passed in gives back an empty list. Its inner coroutine captures nothing, so it
        // can outlive the lambda it was started from.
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
