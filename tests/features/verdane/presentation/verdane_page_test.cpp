// The home page over the real controller, cache and test service: the cached
// list at once and the synchronised one after, the current commitments, the
// commitment paths (create, complete, delete) and where their outcomes show.
#include "core/theme/app_theme_surface.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "features/verdane/presentation/pages/verdane_home.h"
#include "features/verdane/presentation/pages/verdane_card_prefetch.h"
#include "features/verdane/presentation/widgets/create_commitment_dialog.h"
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"
#include "tests/features/verdane/presentation/verdane_page_fixture.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

#include "core/utils/scroll_position_service.h"

namespace verdane::test {
namespace {

// Two runs over the same cache. The first container takes in old0 to old2; then the service gets
// other records and a second container starts, so whatever is "old" on the page can only come from
// the cache.
TEST_F(VerdanePageTest, ShowsTheCachedActionsAtOnceThenTheSynchronisedOnes) {
    seedActions(3, QStringLiteral("old"));
    openContainer();
    settle();

    seedActions(4, QStringLiteral("new"));
    openContainer();
    VerdanePage* page = showPage();
    // The gate is still shut: what shows is the cache of the last run.
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-old0")); }));
    EXPECT_TRUE(shows(QStringLiteral("verdane-action-old2")));
    EXPECT_FALSE(shows(QStringLiteral("verdane-action-new0")));
    EXPECT_EQ(idsOf(page->shownState().filteredActions), (QStringList{"old0", "old1", "old2"}));

    // From here the service's answer may come through. It has to replace the cached rows, not join
    // them, which is why both the missing old card and the exact id list are checked.
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-new3")); }));
    EXPECT_FALSE(shows(QStringLiteral("verdane-action-old0")));
    EXPECT_EQ(idsOf(page->shownState().filteredActions), (QStringList{"new0", "new1", "new2", "new3"}));
    // Fewer than 3 actions leave 40 % of the window free below the list; more leave 80.
    EXPECT_EQ(window_->findChild<QWidget*>(QStringLiteral("verdane-bottom-spacer"))->height(), 80);
}

// The three commitments cover the cases: c-free is open and stands alone, so it shows in the box
// and in the timeline; c-tied is open but belongs to a0, so it shows in the box only; c-done is
// fulfilled, so it shows in the timeline only.
TEST_F(VerdanePageTest, CurrentCommitmentsFoldAndOnlyIndependentOnesJoinTheTimeline) {
    seedActions(1);
    seedCommitments({wireCommitment(QStringLiteral("c-free"), {}, 60),
                     wireCommitment(QStringLiteral("c-tied"), QStringLiteral("a0"), 90),
                     wireCommitment(QStringLiteral("c-done"), {}, 30, "FULFILLED")});
    openContainer();
    showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-current-commitments")); }));
    QWidget* box = shownChild(QStringLiteral("verdane-current-commitments"));
    QStringList boxed;
    for (auto* card : box->findChildren<VerdaneCommitmentCard*>()) {
        boxed << card->commitment().id;
    }
    // Compared in order as well as by content, so a change in how the box sorts its cards fails
    // here too.
    EXPECT_EQ(boxed, (QStringList{"c-free", "c-tied"}));
    EXPECT_TRUE(shows(QStringLiteral("independent-c-free")));
    EXPECT_TRUE(shows(QStringLiteral("independent-c-done")));
    EXPECT_FALSE(shows(QStringLiteral("independent-c-tied")));
    // Only 1 action: the spacer is 40 % of the window's height.
    EXPECT_EQ(window_->findChild<QWidget*>(QStringLiteral("verdane-bottom-spacer"))->height(), int(860 * 0.4));

    // A tap on a card does not fold the box; a tap on the box does.
    QTest::mouseClick(box->findChild<VerdaneCommitmentCard*>(), Qt::LeftButton);
    // Gives a fold the chance to happen before the next line checks that it did not.
    runPendingEvents();
    EXPECT_FALSE(controller()->state().isCommitmentsModuleCollapsed);
    // Four pixels in from the top right corner, the click meets the box itself; the default
    // position, the centre, could hit a card.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, 4));
    // The folded box shows a count in place of its cards: two open commitments here, as the
    // fulfilled one is not counted.
    ASSERT_TRUE(spinUntil([&] {
        auto* count = shownChild(QStringLiteral("verdane-current-commitments-count"));
        return count && static_cast<QLabel*>(count)->text() == QStringLiteral("2条待履行");
    }));
    EXPECT_TRUE(controller()->state().isCommitmentsModuleCollapsed);
}

// One run through the life of two commitments, where each step relies on the one before: a second
// commitment is created next to c-free, c-free is completed, which leaves the new one as the only
// pending one, and the new one is deleted.
TEST_F(VerdanePageTest, CreatesCompletesAndDeletesCommitments) {
    seedCommitments({wireCommitment(QStringLiteral("c-free"), {}, 60)});
    openContainer();
    VerdanePage* page = showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("independent-c-free")); }));

    // Create from the record button's form.
    page->showCreateCommitmentDialog().then([] {});
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    auto* dialog = shownRoute()->findChild<CreateCommitmentDialog*>();
    // The route can be up before the form has built its field, so the field needs a wait of its
    // own.
    ASSERT_TRUE(spinUntil([&] { return dialog->contentField() != nullptr; }));
    dialog->contentField()->insertPlainText(QStringLiteral("早睡早起"));
    dialog->setDuration(2, 0);
    press(shownRoute(), "app-form-submit-button");
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }, 8000));
    ASSERT_TRUE(spinUntil([&] { return snackText() == QStringLiteral("承诺创建成功"); }));
    // The queue sends it with the next synchronisation.
    synchronizeQueue();
    QString created;
    // Kept in a named variable because items() refers into the document and does not keep it alive
    // during the loop.
    const Json stored = service().state(QStringLiteral("commitments"));
    for (const auto& [id, commitment] : stored["u1"].items()) {
        // The test has no other way to learn the new record's id, so it finds the record by the
        // text typed above.
        if (commitment["content"] == "早睡早起") {
            created = QString::fromStdString(id);
        }
    }
    ASSERT_FALSE(created.isEmpty());
    EXPECT_TRUE(spinUntil([&] { return shows(QStringLiteral("independent-") + created); }));

    // Complete from the card in the current commitments, after confirming.
    QWidget* box = shownChild(QStringLiteral("verdane-current-commitments"));
    // The id in the object name picks c-free; a search by type alone could return the new
    // commitment's card.
    auto* card = box->findChild<VerdaneCommitmentCard*>(QStringLiteral("verdane-commitment-card-surface-c-free"));
    ASSERT_NE(card, nullptr);
    card->findChild<QToolButton*>(QStringLiteral("verdane-commitment-card-complete"))->click();
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    press(shownRoute(), "verdane-commitment-confirm-complete");
    // The service is asked first, so the texts and lists checked next belong to a completion that
    // has really been stored.
    ASSERT_TRUE(spinUntil([&] { return serviceCommitment(QStringLiteral("c-free"))["status"] == "FULFILLED"; }, 8000));
    // The bar of the creation may still be the last one, so this waits for the text to change
    // instead of reading it once.
    ASSERT_TRUE(spinUntil([&] { return snackText() == QStringLiteral("承诺已履行"); }));
    // Checks both halves: c-free has left the pending list and the new commitment is still in it.
    // On failure the ids of both lists are printed.
    EXPECT_TRUE(spinUntil([&] {
        const auto pending = controller()->state().pendingCommitments;
        return pending.size() == 1 && pending.front().id == created;
    })) << idsOf(controller()->state().pendingCommitments).join(QLatin1Char(',')).toStdString()
        << " " << idsOf(controller()->state().allCommitments).join(QLatin1Char(',')).toStdString();

    // Delete from the detail view of the independent commitment in the timeline.
    auto* independent = shownChild(QStringLiteral("independent-") + created);
    ASSERT_NE(independent, nullptr);
    QTest::mouseClick(independent->findChild<VerdaneCommitmentCard*>(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    AppDialogRoute* detail = shownRoute();
    // The detail route opens before its delete button exists, so the button is waited for as well.
    ASSERT_TRUE(spinUntil([&] { return detail->findChild<QPushButton*>(QStringLiteral("commitment-detail-delete")); }));
    press(detail, "commitment-detail-delete");
    // The confirmation opens over the detail view and both are windows, so it is found by the
    // button it holds.
    ASSERT_TRUE(spinUntil([&] { return routeWith("commitment-delete-confirm") != nullptr; }));
    press(routeWith("commitment-delete-confirm"), "commitment-delete-confirm");
    ASSERT_TRUE(spinUntil([&] { return serviceCommitment(created).is_null(); }, 8000));
    // The detail view has to go along with the confirmation, as its commitment no longer exists.
    EXPECT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return !shows(QStringLiteral("independent-") + created); }));
}

// The same kind of failure is provoked twice. With the form open its text belongs in the form and
// no snack bar may appear; with no form to take it, it has to appear in a snack bar.
TEST_F(VerdanePageTest, AFailureGoesToTheOpenFormElseToARedSnackBar) {
    seedCommitments({wireCommitment(QStringLiteral("c-free"), {}, 60)});
    // The service refuses the save itself, which the queue would take instead.
    openContainer(onlineRecordRepositories());
    VerdanePage* page = showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-current-commitments")); }));

    // Refuses one request only, so later calls to this path are answered normally.
    service().script({.method = "POST", .path = "/api/commitments/create", .times = 1, .status = 500});
    page->showCreateCommitmentDialog().then([] {});
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    auto* dialog = shownRoute()->findChild<CreateCommitmentDialog*>();
    ASSERT_TRUE(spinUntil([&] { return dialog->contentField() != nullptr; }));
    dialog->contentField()->insertPlainText(QStringLiteral("早睡"));
    press(shownRoute(), "app-form-submit-button");
    // Waits for both, the end of the submission and the text, so the checks below don't run
    // halfway through.
    ASSERT_TRUE(spinUntil([&] { return !dialog->submitting() && !dialog->errorText().isEmpty(); }, 8000));
    EXPECT_EQ(snackText(), QString());  // the form took it
    // The failure must not stay in the controller's state as well, or the page would have a second
    // place to show it from.
    EXPECT_FALSE(controller()->state().failure);
    // What the user typed survives the refusal, so it can be sent again.
    EXPECT_EQ(dialog->contentField()->toPlainText(), QStringLiteral("早睡"));
    // A refused form stays open, so the test closes it before the second half.
    dismissAppDialog(dialog);
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));

    service().script({.method = "POST", .path = "/api/commitments/complete", .times = 1, .status = 500});
    // Closing the form reloads the list, which rebuilds the box: take the button once it stands again.
    QToolButton* complete = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QWidget* box = shownChild(QStringLiteral("verdane-current-commitments"));
        // Fetched anew on every try, because a pointer kept from before the rebuild would refer to
        // a deleted button.
        complete = box ? box->findChild<QToolButton*>(QStringLiteral("verdane-commitment-card-complete")) : nullptr;
        return complete != nullptr;
    }));
    complete->click();
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    press(shownRoute(), "verdane-commitment-confirm-complete");
    // The text was still empty after the first failure, so any text here is taken as the report of
    // this one.
    ASSERT_TRUE(spinUntil([&] { return !snackText().isEmpty(); }, 8000));
    auto* bar = window_->findChildren<RefreshSnackBar*>().last();
    EXPECT_EQ(bar->duration(), std::chrono::milliseconds(3000));
    EXPECT_FALSE(controller()->state().failure);  // shown once, then cleared
    // The refused completion has changed nothing at the service.
    EXPECT_EQ(serviceCommitment(QStringLiteral("c-free"))["status"], "PENDING");
}

// A search takes over the whole list: the box of current commitments and the independent ones in
// the timeline both go, and clearing the search has to bring the box and the actions back.
TEST_F(VerdanePageTest, SearchModeHidesTheCommitmentsAndClearLeavesIt) {
    seedActions(2);
    seedCommitments({wireCommitment(QStringLiteral("c-free"), {}, 60)});
    openContainer();
    showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-current-commitments")); }));

    domain::ActionSearchFilters filters;
    // None of the seeded titles is meant to match, so the search ends in the empty view with its
    // own text, different from that of a list without records.
    filters.keyword = QStringLiteral("nothing-matches");
    await(controller()->searchActions(filters));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-search-results-bar")); }));
    EXPECT_FALSE(shows(QStringLiteral("verdane-current-commitments")));
    EXPECT_FALSE(shows(QStringLiteral("independent-c-free")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-empty-title")); }));
    EXPECT_EQ(static_cast<QLabel*>(shownChild(QStringLiteral("verdane-empty-title")))->text(),
              QStringLiteral("没有找到相关行为"));
    // A second search while the first one's results show still leaves one band, also when the page
    // renders again before the event loop got round to deleting anything.
    filters.keyword = QStringLiteral("still-nothing");
    await(controller()->searchActions(filters));
    // Two toggles cancel each other out: the fold ends as it was, but the state has changed twice
    // with no turn of the event loop between.
    controller()->toggleCommitmentsModuleCollapsed();
    controller()->toggleCommitmentsModuleCollapsed();
    runPendingEvents();
    const auto shownBars = [&] {
        int count = 0;
        for (QWidget* bar : window_->findChildren<QWidget*>(QStringLiteral("verdane-search-results-bar"))) {
            // Counts visible bars only, as a replaced one may still be a child of the window while
            // it waits for its deletion.
            count += bar->isVisibleTo(window_.get()) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(shownBars(), 1);

    static_cast<QPushButton*>(shownChild(QStringLiteral("verdane-search-clear")))->click();
    ASSERT_TRUE(spinUntil([&] { return !shows(QStringLiteral("verdane-search-results-bar")); }));
    EXPECT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-current-commitments")); }));
    EXPECT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-a0")); }));
}

// Nothing is seeded, so neither actions nor commitments exist; with no commitment the box is left
// out altogether instead of standing empty.
TEST_F(VerdanePageTest, AnEmptyListPointsAtTheRecordButton) {
    openContainer();
    showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-empty-title")); }));
    EXPECT_EQ(static_cast<QLabel*>(shownChild(QStringLiteral("verdane-empty-title")))->text(),
              QStringLiteral("还没有行为记录"));
    EXPECT_FALSE(shows(QStringLiteral("verdane-current-commitments")));
}

TEST_F(VerdanePageTest, TheRecordButtonStaysInPlaceWithItsPlusWhenTheThemeChanges) {
    openContainer();
    VerdanePage* page = showPage({1280, 800}, AppThemePreset::classicLight);
    settle();
    // Dark comes first because the page starts in light, so both turns are real changes of theme.
    for (const AppThemePreset preset : {AppThemePreset::classicDark, AppThemePreset::classicLight}) {
        SCOPED_TRACE(storageValue(preset).toStdString());
        AppTheme::apply(window_.get(), AppThemeFactory::build(preset));
        QWidget* fab = nullptr;
        // The button is looked up on every try, as a theme change may replace it. Size and theme
        // are part of the wait so that a button halfway through the change is not measured.
        ASSERT_TRUE(spinUntil([&] {
            fab = shownChild(QStringLiteral("record-creation-fab"));
            return fab && fab->size() == QSize(56, 56) && AppTheme::of(fab)->dark() == (preset == AppThemePreset::classicDark);
        }));
        // Mapped to the page's coordinates, the button must lie wholly inside the page, not just
        // touch it.
        const QRect inPage(fab->mapTo(page, QPoint(0, 0)), fab->size());
        EXPECT_TRUE(page->rect().contains(inPage));
        // The "+" in the middle stands out from the fill beside it.
        const QImage shown = fab->grab().toImage();
        // The button is 56 by 56, so at a pixel ratio of 1 the point (28, 28) is its centre, on
        // the "+", and (8, 28) lies 20 pixels to the left at the same height, on the fill.
        const QColor fill = shown.pixelColor(8, 28), plus = shown.pixelColor(28, 28);
        // Lightness runs from 0 to 255; the absolute difference lets the sign be the lighter or
        // the darker of the two.
        EXPECT_GT(std::abs(fill.lightness() - plus.lightness()), 60) << fill.name().toStdString() << " "
                                                                    << plus.name().toStdString();
    }
}

TEST_F(VerdanePageTest, TwoColumnsFromAWidthOf900InTheExpandedLayout) {
    seedActions(3);
    openContainer();
    struct Case {
        QSize window;
        bool wide;
    };
    // 900 and 899 pin the limit from both sides: the first still has two columns, the second one.
    // The outer widths guard against a switch in the wrong direction.
    for (const Case& c :
         {Case{{1200, 800}, true}, Case{{900, 700}, true}, Case{{899, 700}, false}, Case{{700, 900}, false}}) {
        SCOPED_TRACE(c.window.width());
        VerdanePage* page = showPage(c.window);
        settle();
        // Waits for the last of the three cards, so that a0 and a1 can be measured below without
        // waits of their own.
        ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-a2")); }));
        EXPECT_EQ(page->wide(), c.wide);
        // Both heights are taken in the window's coordinates, so equal values mean one row,
        // whatever widgets the cards sit in.
        const int a0 = shownChild(QStringLiteral("verdane-action-a0"))->mapTo(window_.get(), QPoint()).y();
        const int a1 = shownChild(QStringLiteral("verdane-action-a1"))->mapTo(window_.get(), QPoint()).y();
        EXPECT_EQ(a0 == a1, c.wide);  // side by side, or one under the other
        // The prefetch has to follow the layout on show: its signature begins with the number of
        // columns, "2:" when wide and "1:" when not.
        EXPECT_FALSE(page->prefetch()->latestSignature().isEmpty());
        EXPECT_TRUE(
            page->prefetch()->latestSignature().startsWith(c.wide ? QStringLiteral("2:") : QStringLiteral("1:")));
    }
}

// Every card of the home, actions and commitments alike, lies inside the window, in two columns and in one,
// with long unbroken titles, a seed partner and commitments beside them.
TEST_F(VerdanePageTest, EveryCardLiesInsideTheWindowInOneAndTwoColumns) {
    Json mine = Json::object();
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("a") + QString::number(i);
        Json extra = {{"seedIds", Json::array({1, 3})}, {"description", "一段说明"}};
        // a1 and a3 get the hard case: 150 times W offers no place to break the line, so a card
        // that grows with its title would reach past the page.
        if (i % 2 == 1) {
            extra["title"] = json::toStd(QString(150, QLatin1Char('W')));
            extra["seedPartner"] = "Partner";
        }
        mine[json::toStd(id)] = wireAction(id, i + 1, extra);
    }
    service().setState(QStringLiteral("actions"), Json{{"u1", mine}});
    seedCommitments({wireCommitment(QStringLiteral("c0"), {}, 60), wireCommitment(QStringLiteral("c1"), {}, 90),
                     wireCommitment(QStringLiteral("c2"), {}, 120)});
    openContainer();
    for (const QSize size : {QSize(1280, 800), QSize(1100, 760), QSize(600, 760)}) {
        SCOPED_TRACE(size.width());
        VerdanePage* page = showPage(size, AppThemePreset::classicLight, QLocale(QLocale::English, QLocale::UnitedStates));
        settle();
        // a1 is one of the cards with the long title, so the hard case is on the page before
        // anything is measured.
        ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-a1")); }));
        ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-current-commitments")); }));
        runPendingEvents();
        const QRect inside = page->rect();
        int checked = 0;
        for (QWidget* card : page->findChildren<QWidget*>()) {
            const QString name = card->objectName();
            const bool isCard = name.startsWith(QStringLiteral("verdane-action-a")) ||
                                qobject_cast<VerdaneCommitmentCard*>(card) != nullptr;
            if (!isCard || !card->isVisibleTo(window_.get())) {
                continue;
            }
            // In the page's own coordinates, like inside. QRect::right() is left plus width minus
            // one: in a page 600 wide the last column is 599, and a card at 0 that is 600 wide
            // just fits.
            const QRect box(card->mapTo(page, QPoint()), card->size());
            // Only the horizontal extent: rows below the fold lie under the page by design.
            EXPECT_GE(box.left(), inside.left()) << name.toStdString();
            EXPECT_LE(box.right(), inside.right()) << name.toStdString() << " ends at " << box.right();
            ++checked;
        }
        // Keeps the test from passing without having measured anything, for instance after a
        // change of the object names.
        EXPECT_GE(checked, 5);
    }
}

TEST_F(VerdanePageTest, SuccessTextsInEveryLanguage) {
    // Never shown; it only carries the locale that the texts are chosen by.
    QWidget context;
    struct Case {
        QString code;
        QLocale locale;
        const char* shown;
    };
    const QLocale zh(QLocale::Chinese, QLocale::China);
    // Shares its language with zh, so script and territory have to tell the two apart.
    const QLocale tw(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    for (const Case& c : {Case{verdaneOutcome::actionDeleted, zh, "行为删除成功"},
                          Case{verdaneOutcome::actionDeleted, en, "Action deleted"},
                          Case{verdaneOutcome::actionCreated, tw, "行為記錄成功"},
                          Case{verdaneOutcome::actionUpdated, en, "Action updated"},
                          Case{verdaneOutcome::commitmentCreated, tw, "承諾建立成功"},
                          Case{verdaneOutcome::commitmentFulfilled, en, "Commitment fulfilled"},
                          Case{verdaneOutcome::commitmentDeleted, en, "Commitment deleted"},
                          Case{verdaneOutcome::commitmentDeleted, zh, "承诺删除成功"}}) {
        SCOPED_TRACE(c.shown);
        context.setLocale(c.locale);
        EXPECT_EQ(VerdanePage::localizedSuccessMessage(&context, c.code), QString::fromUtf8(c.shown));
    }
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

// Scrolling to the end has to bring in more rows than the first load did. The test needs a first
// load that leaves some of the 120 actions out, which is checked before scrolling.
TEST_F(VerdanePageTest, NearTheEndTheNextPageLoads) {
    seedActions(120);
    openContainer();
    VerdanePage* page = showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-a0")); }));
    const qsizetype before = page->shownState().filteredActions.size();
    ASSERT_LT(before, 120);
    QScrollBar* bar = page->list()->verticalScrollBar();
    ASSERT_TRUE(spinUntil(
        [&] {
            // Set again on every try, because the maximum grows as rows are laid out and a single
            // jump could stop short of the real end.
            bar->setValue(bar->maximum());
            // Lets the answer for the next page through.
            openGate();
            return page->shownState().filteredActions.size() > before;
        },
        10000));
}

TEST_F(VerdanePageTest, KeepsTheScrollOffsetOfEachUser) {
    seedActions(40);
    openContainer();
    {
        VerdanePage* page = showPage();
        settle();
        // A scroll bar cuts its value off at the maximum, so 500 can be set only once the list is
        // long enough.
        ASSERT_TRUE(spinUntil([&] { return page->list()->verticalScrollBar()->maximum() > 600; }));
        page->list()->verticalScrollBar()->setValue(500);
        window_.reset();  // the page saves its offset as it goes
    }
    const auto positions = container().read(scrollPositionServiceProvider);
    // Saving finishes some time after the page has gone, so the stored value is polled.
    ASSERT_TRUE(spinUntil(
        [&] { return await(positions->getScrollPosition(QStringLiteral("verdane"), QStringLiteral("u1"))) == 500.0; }));
    EXPECT_EQ(await(positions->getScrollPosition(QStringLiteral("verdane"))), std::nullopt);  // not the guest's

    VerdanePage* again = showPage();
    // The new page can take up the offset only when its rows are there, as a shorter list would
    // cut 500 down to its maximum.
    EXPECT_TRUE(spinUntil([&] { return again->list()->verticalScrollBar()->value() == 500; }));
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

// Runs the refresh that the scaffold holds for this section, not a method of the page, so it
// covers the link between the two as well.
TEST_F(VerdanePageTest, TheScaffoldsHomeRefreshRefreshesTheHomePage) {
    seedActions(2);
    openContainer();
    VerdanePage* page = showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-a1")); }));
    // Changed after the page has shown the first records, so fresh2 can reach it through the
    // refresh alone.
    seedActions(3, QStringLiteral("fresh"));
    const MainSectionRefresh refresh = mainSectionRefresh(container(), MainDestination::verdane);
    ASSERT_TRUE(refresh);
    bool done = false;
    // done is captured by reference, so the test waits for it right below, before it leaves the
    // scope.
    refresh(page, container()).then([&] { done = true; });
    ASSERT_TRUE(spinUntil(
        [&] {
            openGate();
            return done;
        },
        10000));
    EXPECT_TRUE(spinUntil([&] { return shows(QStringLiteral("verdane-action-fresh2")); }));
    EXPECT_EQ(snackText(), QStringLiteral("刷新成功"));
}

// The page's list model, checked from the page's construction on: while it
// holds no records yet, as the records arrive, when a refresh replaces them
// and when a wider window puts two cards in one row.
TEST_F(VerdanePageTest, TheListModelHoldsTogetherFromConstructionOn) {
    seedActions(2);
    openContainer();
    // Built by hand because showPage() returns only after the window is shown, which is too late
    // to watch the model from its first state.
    window_ = std::make_unique<QWidget>();
    window_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    publishApp(window_.get());
    auto* page = new VerdanePage(container());
    auto* model = qobject_cast<PagedListModel*>(page->list()->model());
    ASSERT_NE(model, nullptr);
    // Checks the model's signals and indexes at each change and aborts at the first contradiction.
    // It is a local, so it goes before window_, which owns the page and its model.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The page holds no records right after its construction, even though the service has two.
    EXPECT_FALSE(model->keys().contains(QStringLiteral("action:a0")));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Puts the page under the window, which from then on owns it as in showPage().
    layout->addWidget(new AppThemeBackdrop(page));
    window_->resize(480, 860);
    window_->show();
    settle();
    ASSERT_TRUE(spinUntil([&] {
        return model->keys().contains(QStringLiteral("action:a0")) && model->keys().contains(QStringLiteral("action:a1"));
    })) << model->keys().join(u',').toStdString();

    seedActions(3, QStringLiteral("fresh"));
    bool done = false;
    mainSectionRefresh(container(), MainDestination::verdane)(page, container()).then([&] { done = true; });
    ASSERT_TRUE(spinUntil(
        [&] {
            openGate();
            return done;
        },
        10000));
    ASSERT_TRUE(spinUntil([&] { return model->keys().contains(QStringLiteral("action:fresh2")); }))
        << model->keys().join(u',').toStdString();
    // The refresh replaces the rows; a key left over from the first load would mean that it only
    // added to them.
    EXPECT_FALSE(model->keys().contains(QStringLiteral("action:a0")));

    // 1200 is past the limit of 900, so the rows change from one card to two. Such a row's key
    // joins the keys of its cards, here fresh0 and fresh1, and the tester watches the regrouping
    // too.
    window_->resize(1200, 860);
    EXPECT_TRUE(spinUntil([&] {
        return page->wide() && model->keys().contains(QStringLiteral("row|action:fresh0|action:fresh1"));
    })) << model->keys().join(u',').toStdString();
}

}  // namespace
}  // namespace verdane::test
