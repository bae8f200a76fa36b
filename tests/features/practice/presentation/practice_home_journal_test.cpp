// The practice home's journal of painted rows: what a click, the book button,
// the keyboard and the tool tip do on a row, that a row is laid out as the
// journal card widget lays itself out, and the home's tick or a change of its
// reads building again only when that changed what it shows.
#include "core/widgets/dialogs/app_page_route.h"
#include "features/practice/application/practice_refresh_gate.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_home_page.h"
#include "features/practice/presentation/pages/practice_learning_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_home_cards.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "features/practice/presentation/widgets/practice_journal_card.h"
#include "features/practice/presentation/widgets/practice_journal_list_delegate.h"

#include "core/widgets/paged_list/paged_list_model.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QListView>
#include <QToolTip>

namespace verdane::test {
namespace practice_home_journal_test {
namespace {

// Times here are in milliseconds, so an hour is 3,600,000. The tests place entries and steps by
// adding or subtracting these from practiceViewsNow.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

// Builds a complete active entry and then lays extra over it. The update replaces whole top-level
// values: {"status", "VOID"} takes the place of ACTIVE, and {"note", nullptr} leaves the key in
// place with a null value rather than removing it. extra must be a JSON object.
Json journalEntry(const std::string& id, qint64 createdAt, Json extra = Json::object()) {
    Json entry{{"entryId", id},       {"type", "STANDARD"}, {"status", "ACTIVE"}, {"createdAt", createdAt},
               {"version", 1},        {"note", "记下了 " + id}, {"actions", Json::array()},
               {"commitments", Json::array()}};
    entry.update(extra);
    return entry;
}

// The tests of painted rows go through showHome, which puts up the whole page with its model, list
// and delegate. The tests of building again place a PracticeHomeSliver themselves and share only
// readsSettled with the others.
class PracticeHomeJournalTest : public PracticeViewsTest {
protected:
    PracticeHomePage* showHome(Json entries) {
        // Counted before the entries are moved into the served answer, because the moved-from
        // value no longer tells how many there were.
        const int count = int(entries.size());
        servePractice(Json{{"entries", std::move(entries)}});
        window(AppThemePreset::classicLight, {720, 900});
        auto* page = place(new PracticeHomePage(container(), PracticeType::standard));
        // Waits for exactly as many items as were served, and prints the model's keys if they
        // don't arrive. These are EXPECTs because a gtest ASSERT can't stand in a function that
        // returns a value, so a caller still gets the page after a failure and has to check its
        // rows itself.
        EXPECT_TRUE(spinUntil([page, count] { return page->model()->itemCount() == count; }))
            << page->model()->keys().join(u',').toStdString();
        EXPECT_TRUE(homeSettled(page));
        return page;
    }
    // The home's routes and reads are still: opening and closing a page reads the home again.
    bool homeSettled(PracticeHomePage* page) {
        // The views are let settle twice: first so that a route which is opening or closing has
        // started its reads, and again because reads that have just finished can change the
        // widgets. The result comes from the first pass and the reads; if the first pass fails,
        // the reads are not waited for.
        const bool settled = viewsSettled() && readsSettled(page->sliver());
        viewsSettled();
        return settled;
    }
    // Until the reads behind the home have settled: a read that settles later
    // changes what the home shows (it stops loading) and builds it again.
    bool readsSettled(PracticeHomeSliver* sliver) {
        // All four conditions must hold in the same poll, since one read can finish while another
        // is still running. The providers are read from the container afresh on every poll, so an
        // object that was replaced meanwhile is not asked by mistake.
        return spinUntil([&] {
            return container().read(practiceRemotePlansProvider)->settled() &&
                   !container().read(practiceRefreshGateProvider)->running() &&
                   !container().read(practiceCalendarProvider)->state().isLoading() && !sliver->shown().loading;
        });
    }
    // Finds the row through the position of the id among the model's keys. That position counts
    // items, not rows, so itemRow turns it into a row. An unknown id gives an invalid index, which
    // callers can test with isValid.
    static QModelIndex rowOf(PracticeHomePage* page, const QString& entryId) {
        const QStringList keys = page->model()->keys();
        const int position = int(keys.indexOf(entryId));
        return position < 0 ? QModelIndex() : page->model()->index(page->model()->itemRow(position));
    }
    // The point is in viewport coordinates, the same ones the journal's cardRect and learningRect
    // are used in here. The click goes to the viewport because that is the widget of an item view
    // that receives mouse events.
    static void clickAt(PracticeHomePage* page, QPoint at) {
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, at);
    }
    // Gives an empty string when no entry page is showing, so a comparison with an expected id
    // fails instead of crashing.
    static QString detailEntryId() {
        AppDialogRoute* route = routeShowing(QStringLiteral("practice-entry-detail-page"));
        if (!route) {
            return {};
        }
        // The route may hold the entry page directly or inside another widget, so the cast is
        // tried first and the children are searched after it.
        auto* page = qobject_cast<PracticeEntryDetailPage*>(route->page());
        page = page ? page : route->page()->findChild<PracticeEntryDetailPage*>();
        return page ? page->controller().entryId() : QString();
    }
};

// The steps share one page, so their order matters. A route opened by one step is closed and the
// home settled before the next click; otherwise a later check that nothing opened could find the
// earlier page. The rects are asked for again at each click, as the rows may have been laid out
// anew.
TEST_F(PracticeHomeJournalTest, ARowOpensItsEntryItsBookOpensTheLearningAndEnterOpensTheCurrentRow) {
    // The two entries differ in what decides the book: e1 has a plannedSeedId, e2 has no seed at
    // all.
    PracticeHomePage* page = showHome(Json{{"e1", journalEntry("e1", practiceViewsNow - kHour, {{"plannedSeedId", 3}})},
                                           {"e2", journalEntry("e2", practiceViewsNow - 2 * kHour)}});
    PracticeJournalListDelegate* journal = page->journal();
    const QModelIndex seeded = rowOf(page, QStringLiteral("e1"));
    const QModelIndex plain = rowOf(page, QStringLiteral("e2"));
    ASSERT_TRUE(seeded.isValid() && plain.isValid()) << page->model()->keys().join(u',').toStdString();
    EXPECT_EQ(page->list()->indexWidget(seeded), nullptr) << "journal rows have no widgets";
    EXPECT_FALSE(journal->learningRect(seeded).isEmpty());
    EXPECT_TRUE(journal->learningRect(plain).isEmpty()) << "no book without a seed or item version";

    // The padding beside the card is not the card.
    clickAt(page, QPoint(4, journal->cardRect(plain).center().y()));
    // Gives a route time to appear before its absence is checked. Without this the check would
    // pass even if the click had opened something a moment later.
    viewsSettled();
    EXPECT_EQ(routeShowing(QStringLiteral("practice-entry-detail-page")), nullptr);

    clickAt(page, journal->cardRect(plain).center());
    ASSERT_NE(waitForRoute(QStringLiteral("practice-entry-detail-page")), nullptr);
    EXPECT_EQ(detailEntryId(), QStringLiteral("e2"));
    routeShowing(QStringLiteral("practice-entry-detail-page"))->reject();
    ASSERT_TRUE(homeSettled(page));

    clickAt(page, journal->learningRect(seeded).center());
    // The learning page stands on a page route over the opener's page.
    AppPageRoute* learning = nullptr;
    // The page is looked for among all widgets by its object name, because it is on an
    // AppPageRoute and not on the dialog route that routeShowing returns. Hidden widgets are
    // passed over, and polling goes on until the visible page has a route that can be closed.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == QStringLiteral("practice-learning-page") && widget->isVisible()) {
                learning = AppPageRoute::of(widget);
            }
        }
        return learning != nullptr;
    }));
    EXPECT_EQ(routeShowing(QStringLiteral("practice-entry-detail-page")), nullptr) << "the book opens no entry";
    learning->close();
    ASSERT_TRUE(homeSettled(page));

    // A press on the book released on the card beside it opens nothing.
    QTest::mousePress(page->list()->viewport(), Qt::LeftButton, {}, journal->learningRect(seeded).center());
    QTest::mouseRelease(page->list()->viewport(), Qt::LeftButton, {}, journal->cardRect(seeded).topLeft() + QPoint(30, 10));
    viewsSettled();
    EXPECT_EQ(routeShowing(QStringLiteral("practice-entry-detail-page")), nullptr);
    EXPECT_EQ(routeShowing(QStringLiteral("practice-learning-page")), nullptr);

    // The key goes to the list itself, which acts on its current row, so the row is made current
    // first. e1 is used because it has a book: Return must still open the entry.
    page->list()->setFocus();
    page->list()->setCurrentIndex(seeded);
    QTest::keyClick(page->list(), Qt::Key_Return);
    ASSERT_NE(waitForRoute(QStringLiteral("practice-entry-detail-page")), nullptr);
    EXPECT_EQ(detailEntryId(), QStringLiteral("e1"));
}

// This entry has a seedId where the test before used plannedSeedId. The help event is sent
// straight to the viewport, so the test doesn't depend on a resting mouse or the tool tip delay.
// It needs the point twice, in viewport and in global coordinates.
TEST_F(PracticeHomeJournalTest, TheBookButtonHasItsToolTip) {
    PracticeHomePage* page = showHome(Json{{"e1", journalEntry("e1", practiceViewsNow - kHour, {{"seedId", 2}})}});
    const QModelIndex row = rowOf(page, QStringLiteral("e1"));
    const QRect book = page->journal()->learningRect(row);
    QListView* list = page->list();
    QHelpEvent onBook(QEvent::ToolTip, book.center(), list->viewport()->mapToGlobal(book.center()));
    QCoreApplication::sendEvent(list->viewport(), &onBook);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), appFeatureText(list, QStringLiteral("学习内容")));
    // The tool tip belongs to the whole application, so it is taken down here and not left for the
    // tests that follow.
    QToolTip::hideText();
}

// A row is laid out as a shown journal card of the same entry and width: its
// parts are where the card's views are, with the texts they show.
TEST_F(PracticeHomeJournalTest, ARowIsLaidOutAsTheCardWidget) {
    // The three entries stretch different parts of the layout: a name and a 300-character note too
    // long for a line on a pending entry, a void entry with a seed, and one whose note is null.
    // showHome gets a copy, so the same JSON is still there to build the card widgets from.
    const Json entries{{"long", journalEntry("long", practiceViewsNow - kHour,
                                             {{"item", {{"name", std::string(40, 'x') + " 一个很长很长的练习项目名称"}}},
                                              {"localPending", true},
                                              {"note", std::string(300, 'n')}})},
                       {"void", journalEntry("void", practiceViewsNow - 2 * kHour, {{"status", "VOID"}, {"seedId", 4}})},
                       {"bare", journalEntry("bare", practiceViewsNow - 3 * kHour, {{"note", nullptr}})}};
    PracticeHomePage* page = showHome(entries);
    // Each id must be a key of entries. The object is const, so entries[id] below can't add a
    // missing key and has no defined result for one.
    for (const char* id : {"long", "void", "bare"}) {
        SCOPED_TRACE(id);
        const QModelIndex row = rowOf(page, QString::fromLatin1(id));
        const std::optional<PracticeJournalCardParts> painted = page->journal()->partsOf(row);
        ASSERT_TRUE(painted.has_value());
        // A row is 8 higher than the card painted in it, which leaves the space between
        // neighbouring cards.
        EXPECT_EQ(page->list()->visualRect(row).height(), painted->size.height() + 8);

        auto* shown = new PracticeJournalCard(
            PracticeEntry::fromJson(entries[id]), practiceHomeBlue, [] {}, openPracticeLearning);
        place(shown, 0);
        // The widget gets the painted card's width, since the width decides where texts are cut or
        // wrapped and so the height as well. Its parts are read only after the views have settled,
        // when the layout has been applied.
        shown->setFixedWidth(painted->size.width());
        viewsSettled();
        const PracticeJournalCardParts widget = shown->parts();
        EXPECT_EQ(widget.size, painted->size);
        EXPECT_EQ(widget.icon, painted->icon);
        EXPECT_EQ(widget.iconKey, painted->iconKey);
        // The pairs hold pointers, so the title and the time go through the same four checks
        // without being copied. Both sets of parts outlive the loop.
        for (const auto& [a, b] : {std::pair{&widget.title, &painted->title}, std::pair{&widget.time, &painted->time}}) {
            EXPECT_EQ(a->rect, b->rect);
            EXPECT_EQ(a->text, b->text);
            EXPECT_EQ(a->color, b->color);
            EXPECT_EQ(a->font, b->font);
        }
        // Presence is compared with an ASSERT first, so testing one side below is enough before
        // both are dereferenced. The status is handled in the same way.
        ASSERT_EQ(widget.preview.has_value(), painted->preview.has_value());
        if (widget.preview) {
            EXPECT_EQ(widget.preview->rect, painted->preview->rect);
            EXPECT_EQ(widget.preview->text, painted->preview->text);
            EXPECT_EQ(widget.preview->color, painted->preview->color);
        }
        ASSERT_EQ(widget.status.has_value(), painted->status.has_value());
        if (widget.status) {
            EXPECT_EQ(widget.status->rect, painted->status->rect);
            EXPECT_EQ(widget.status->color, painted->status->color);
        }
        EXPECT_EQ(widget.learning, painted->learning);
        EXPECT_EQ(widget.surface.tint, painted->surface.tint);
        // Removed before the next entry's card is placed, so that one card at a time is measured.
        delete shown;
    }
}

// The home's tick with unchanged reads keeps the built cards until the clock
// opens the next occurrence for recording, and then builds only that card again.
TEST_F(PracticeHomeJournalTest, ATickBuildsTheHomeAgainOnlyWhenTheClockChangesWhatItShows) {
    // The steps are four hours apart, at 2, 6 and 10 hours after practiceViewsNow. At the start s0
    // is therefore the next one and not yet open for recording.
    const qint64 ten = practiceViewsNow + 2 * kHour;
    Json steps = Json::array();
    for (int i = 0; i < 3; ++i) {
        steps.push_back(Json{{"stepId", "s" + std::to_string(i)}, {"occurrenceId", "s" + std::to_string(i)},
                             {"stepNo", i + 1}, {"seedId", i + 1}, {"status", "OPEN"},
                             {"scheduledAt", ten + i * 4 * kHour}});
    }
    servePractice(Json{{"plans",
                        {{"p1", {{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 1},
                                 {"name", "计划"}, {"createdAt", practiceViewsNow - 30 * kHour},
                                 {"standardMode", "SEED_CYCLE"}, {"steps", steps}, {"scheduleMode", "DAILY"}}}}}});
    auto* sliver = place(
        new PracticeHomeSliver(container(), PracticeType::standard, true, false, practicePageOpeners(container())));
    ASSERT_TRUE(spinUntil([&] { return sliver->shown().current.has_value(); }));
    ASSERT_TRUE(readsSettled(sliver));
    viewsSettled();
    const auto currentCard = [&] {
        return sliver->findChild<PracticeOccurrenceCard*>(QStringLiteral("practice-home-occurrence-s0"));
    };
    // The QPointers matter for the comparisons. One becomes null when its widget is deleted, so a
    // new card that happens to get the old address can't pass for the old one.
    QPointer<PracticeOccurrenceCard> before = currentCard();
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->open());
    QPointer<QWidget> header = sliver->findChild<QWidget*>(QStringLiteral("practice-home-header"));
    QPointer<PracticeOccurrenceCard> later = sliver->findChild<PracticeOccurrenceCard*>(QStringLiteral("practice-home-occurrence-s1"));
    ASSERT_TRUE(header && later);

    // This is 104 minutes after practiceViewsNow, one minute short of the opening. The clock has
    // moved a long way, yet the home must keep the very same card.
    now = ten - 16 * kMinute;  // still closed
    sliver->updateTime(false);
    viewsSettled();
    EXPECT_EQ(currentCard(), before.data()) << "nothing the home shows changed";

    // Exactly 15 minutes before the step, 105 minutes after practiceViewsNow: the limit itself
    // already counts as open.
    now = ten - 15 * kMinute;  // open for recording from a quarter before
    sliver->updateTime(false);
    viewsSettled();
    ASSERT_NE(currentCard(), nullptr);
    EXPECT_NE(currentCard(), before.data());
    EXPECT_TRUE(currentCard()->open());
    EXPECT_TRUE(sliver->shown().canRecordCurrent);
    // Only the card the clock changed is new, in its place below the header and the later ones.
    EXPECT_EQ(sliver->findChild<QWidget*>(QStringLiteral("practice-home-header")), header.data());
    EXPECT_EQ(sliver->findChild<PracticeOccurrenceCard*>(QStringLiteral("practice-home-occurrence-s1")), later.data());
    // indexOf gives -1 for a widget that is not in the layout, so these two checks also fail if
    // the new card was made but not put in. A new card added at the end would have a higher index
    // than 2.
    EXPECT_EQ(sliver->layout()->indexOf(header), 0);
    EXPECT_EQ(sliver->layout()->indexOf(currentCard()), 2);
}

// A change of reads that leaves what the home shows as it was keeps the built
// cards and the journal; one that changes an occurrence builds them again, and
// new entries reach the journal in their order.
TEST_F(PracticeHomeJournalTest, AChangeOfReadsBuildsTheCardsAgainOnlyWhenWhatTheHomeShowsChanged) {
    const qint64 ten = practiceViewsNow + 2 * kHour;
    // Makes the whole answer for both stages of the test, so that they differ only in the first
    // step and the entries. With firstDone, s0 is completed by e2, so the caller has to pass
    // entries that contain e2.
    const auto practice = [ten](bool firstDone, Json entries) {
        Json steps = Json::array();
        for (int i = 0; i < 3; ++i) {
            Json step{{"stepId", "s" + std::to_string(i)}, {"occurrenceId", "s" + std::to_string(i)},
                      {"stepNo", i + 1}, {"seedId", i + 1}, {"status", "OPEN"}, {"scheduledAt", ten + i * 4 * kHour}};
            if (i == 0 && firstDone) {
                step["status"] = "COMPLETED";
                step["completedEntryId"] = "e2";
            }
            steps.push_back(std::move(step));
        }
        return Json{{"plans",
                     {{"p1", {{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 1},
                              {"name", "计划"}, {"createdAt", practiceViewsNow - 30 * kHour},
                              {"standardMode", "SEED_CYCLE"}, {"steps", steps}, {"scheduleMode", "DAILY"}}}}},
                    {"entries", std::move(entries)}};
    };
    Json entries{{"e1", journalEntry("e1", practiceViewsNow - 3 * kHour)}};
    servePractice(practice(false, entries));
    auto* sliver = place(
        new PracticeHomeSliver(container(), PracticeType::standard, true, false, practicePageOpeners(container())));
    const auto journalIds = [&] {
        QStringList ids;
        for (const PracticeEntry& entry : sliver->journalEntries()) {
            ids << QString::fromStdString(entry.json()["entryId"].get<std::string>());
        }
        return ids;
    };
    // Gives null when there is no such card, which the wait further down uses to see that s0 is
    // gone.
    const auto card = [&](const char* id) {
        return sliver->findChild<PracticeOccurrenceCard*>(QStringLiteral("practice-home-occurrence-") +
                                                          QString::fromLatin1(id));
    };
    ASSERT_TRUE(spinUntil([&] { return sliver->shown().current.has_value() && journalIds().size() == 1; }));
    ASSERT_TRUE(readsSettled(sliver));
    viewsSettled();
    QPointer<PracticeOccurrenceCard> before = card("s0");
    ASSERT_TRUE(before);

    // The calendar read again (there is none): the same home.
    container().invalidate(practiceCalendarProvider);
    ASSERT_TRUE(readsSettled(sliver));
    viewsSettled();
    EXPECT_EQ(card("s0"), before.data()) << "nothing the home shows changed";
    EXPECT_EQ(journalIds(), QStringList{"e1"});

    // A newer entry that completed the current step.
    entries["e2"] = journalEntry("e2", practiceViewsNow - kHour, {{"planId", "p1"}, {"occurrenceId", "s0"}});
    servePractice(practice(true, entries));
    ASSERT_TRUE(await(refreshPracticeHome(container(), false)));
    // Waits for both effects of the refresh, the second journal entry and the removal of the old
    // card, as one may show before the other.
    ASSERT_TRUE(spinUntil([&] { return journalIds().size() == 2 && card("s0") == nullptr; }));
    viewsSettled();
    EXPECT_EQ(journalIds(), (QStringList{"e2", "e1"}));
    ASSERT_TRUE(sliver->shown().current.has_value());
    // With s0 completed, the next open step, s1 at 6 hours after practiceViewsNow, becomes the
    // current one.
    EXPECT_EQ(sliver->shown().current->id(), "s1");
    EXPECT_NE(card("s1"), nullptr);
}

// A home built again over the entries another home of its type derived (a
// return to its tab) takes that journal, the same entries, instead of copying
// and sorting them again; once the entries are read again, the next home
// shows what they hold.
TEST_F(PracticeHomeJournalTest, AHomeShownAgainTakesTheJournalTheLastOneDerivedFromTheSameEntries) {
    Json entries{{"e1", journalEntry("e1", practiceViewsNow - 3 * kHour)},
                 {"e2", journalEntry("e2", practiceViewsNow - kHour)}};
    servePractice(Json{{"entries", entries}});
    // Pairs each id with the address of its entry's JSON. Equal lists then mean the same objects
    // in the same order, where a copy would have equal ids but other addresses. The addresses are
    // compared and not followed, so they may be kept after the home is deleted.
    const auto journalOf = [](PracticeHomeSliver* sliver) {
        std::vector<std::pair<QString, const Json*>> shown;
        for (const PracticeEntry& entry : sliver->journalEntries()) {
            shown.emplace_back(QString::fromStdString(entry.json()["entryId"].get<std::string>()), &entry.json());
        }
        return shown;
    };
    // Waits for the expected number of entries and for the reads, so that no read still running
    // can change the entries between one home and the next.
    const auto shownHome = [&](std::size_t count) {
        auto* sliver = place(new PracticeHomeSliver(container(), PracticeType::standard, true, false,
                                                    practicePageOpeners(container())));
        EXPECT_TRUE(spinUntil([&] { return journalOf(sliver).size() == count; }));
        EXPECT_TRUE(readsSettled(sliver));
        return sliver;
    };
    PracticeHomeSliver* first = shownHome(2);
    const auto derived = journalOf(first);
    ASSERT_EQ(derived.size(), 2u);
    EXPECT_EQ(derived[0].first, "e2");
    // The first home is gone before the second is built, so the entries can be the same objects
    // only if something other than the widget keeps them.
    delete first;

    PracticeHomeSliver* again = shownHome(2);
    EXPECT_EQ(journalOf(again), derived) << "the same entries, not copies";
    delete again;

    // Ten minutes old and so the newest, e3 must come first. The refresh runs while no home is
    // standing, so the next home shows whether the earlier journal was given up for the new
    // entries.
    entries["e3"] = journalEntry("e3", practiceViewsNow - 10 * 60'000);
    servePractice(Json{{"entries", entries}});
    ASSERT_TRUE(await(refreshPracticeHome(container(), false)));
    PracticeHomeSliver* refreshed = shownHome(3);
    const auto renewed = journalOf(refreshed);
    ASSERT_EQ(renewed.size(), 3u);
    EXPECT_EQ(renewed[0].first, "e3");
    EXPECT_EQ(renewed[1].first, "e2");
    EXPECT_EQ(renewed[2].first, "e1");
}

}  // namespace
}  // namespace practice_home_journal_test
}  // namespace verdane::test
