// The rules of the home list that need no page: day labels, the entries by
// day (folded, in pairs), and the card prefetch's window and signature.
#include "core/widgets/paged_list/paged_list_model.h"
#include "features/verdane/presentation/pages/verdane_card_prefetch.h"
#include "features/verdane/presentation/pages/verdane_day_label.h"
#include "features/verdane/presentation/pages/verdane_list_items.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using domain::ActionEntity;

// Tests the list rules as plain functions over values, with no page or window. Actions and
// commitments go through domain::verdaneTimeline into a VerdaneListInputs; verdaneListItems turns
// that into day headers and record entries, which are compared by their keys or put into a
// PagedListModel. The other tests feed literal values to the day label, the prefetch window and
// the prefetch signature. Dates are fixed, so the results do not depend on the day of the run.
ActionEntity homeListAction(const QString& id, const QDateTime& at, int images = 0) {
    ActionEntity action;
    action.id = id;
    action.userId = QStringLiteral("u1");
    action.title = id;
    action.timestamp = at;
    action.createdAt = at;
    for (int i = 0; i < images; ++i) {
        action.imageNames << id + QStringLiteral("-img") + QString::number(i);
    }
    return action;
}

TEST(VerdaneDayLabel, NamesRecentDaysAndDatesOlderOnes) {
    const QDate today(2026, 3, 10);
    struct Case {
        QDate day;
        const char* chinese;
        const char* english;
    };
    // Today and the two days before it have names, 3 to 6 days back are counted, and from 7 on the
    // date is shown: 10 March minus 7 is 3/3. The year appears only when it differs from today's,
    // as for 2023 and 2027.
    const Case cases[] = {
        {today, "今天", "Today"},
        {today.addDays(-1), "昨天", "Yesterday"},
        {today.addDays(-2), "前天", "Day before"},
        {today.addDays(-3), "3天前", "3 days ago"},
        {today.addDays(-6), "6天前", "6 days ago"},
        {today.addDays(-7), "3月3日", "3/3"},
        {QDate(2023, 1, 5), "2023年1月5日", "2023/1/5"},
        {QDate(2026, 1, 2), "1月2日", "1/2"},
        // A record dated after today is labelled by its date, never "-1天前".
        {today.addDays(1), "3月11日", "3/11"},
        {QDate(2027, 2, 1), "2027年2月1日", "2027/2/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(verdaneDayLabel(TextLanguage::simplified, c.day, today), QString::fromUtf8(c.chinese));
        EXPECT_EQ(verdaneDayLabel(TextLanguage::traditional, c.day, today), QString::fromUtf8(c.chinese));
        EXPECT_EQ(verdaneDayLabel(TextLanguage::english, c.day, today), QString::fromUtf8(c.english));
    }
}

class VerdaneListItemsTest : public ::testing::Test {
protected:
    VerdaneListInputs inputs(QList<ActionEntity> actions, QList<domain::CommitmentEntity> commitments = {}) {
        actions_ = std::move(actions);
        VerdaneListInputs in;
        in.records = domain::verdaneTimeline(actions_, commitments, {});
        in.dayLabel = [](const QDateTime& time) { return time.date().toString(Qt::ISODate); };
        return in;
    }
    // A key names the kind and the day or record ids, so comparing keys checks order, grouping and
    // pairing at once.
    static QStringList shape(const std::vector<VerdaneListItem>& items) {
        QStringList keys;
        for (const VerdaneListItem& item : items) {
            keys << item.key();
        }
        return keys;
    }
    QList<ActionEntity> actions_;
};

// 20:00 leaves room to go back a minute or two without crossing midnight into another day.
const QDateTime homeListMonday(QDate(2026, 3, 9), QTime(20, 0));

TEST_F(VerdaneListItemsTest, GroupsByDayNewestFirstInOneOrTwoColumns) {
    auto in = inputs({homeListAction("a", homeListMonday), homeListAction("b", homeListMonday.addSecs(-60)),
                      homeListAction("c", homeListMonday.addSecs(-120)),
                      homeListAction("d", homeListMonday.addDays(-1)), homeListAction("e", homeListMonday.addDays(1))});
    EXPECT_EQ(shape(verdaneListItems(in)), (QStringList{"day:2026-03-10", "action:e", "day:2026-03-09", "action:a",
                                                        "action:b", "action:c", "day:2026-03-08", "action:d"}));
    // Two columns pair records within a day only: a and b share a row, and c stays alone rather
    // than joining d from the day before.
    in.wide = true;
    EXPECT_EQ(shape(verdaneListItems(in)),
              (QStringList{"day:2026-03-10", "row|action:e", "day:2026-03-09", "row|action:a|action:b", "row|action:c",
                           "day:2026-03-08", "row|action:d"}));
}

TEST_F(VerdaneListItemsTest, AFoldedDayKeepsOnlyItsHeader) {
    auto in = inputs({homeListAction("a", homeListMonday), homeListAction("b", homeListMonday.addDays(-1))});
    // Folding is looked up by the ISO date; the header stays and carries the folded flag, while
    // action a drops out.
    in.folded.insert(QStringLiteral("2026-03-09"), true);
    const auto items = verdaneListItems(in);
    EXPECT_EQ(shape(items), (QStringList{"day:2026-03-09", "day:2026-03-08", "action:b"}));
    EXPECT_TRUE(items[0].folded);
    EXPECT_FALSE(items[1].folded);
}

TEST_F(VerdaneListItemsTest, WithoutRecordsShowsLoadingOrTheEmptyStateOfItsMode) {
    auto in = inputs({});
    // The placeholder stands for a list with no records while loading; once loading ends, a single
    // empty entry takes its place and carries the search mode. A known record wins over the
    // placeholder.
    in.loadingActions = true;
    EXPECT_EQ(verdaneListItems(in).front().kind, VerdaneListItem::Kind::loading);
    in.loadingActions = false;
    in.searchMode = true;
    const auto empty = verdaneListItems(in);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty.front().kind, VerdaneListItem::Kind::empty);
    EXPECT_TRUE(empty.front().searchMode);
    // Loading, but an independent commitment is known: it is shown instead of the placeholder.
    domain::CommitmentEntity free;
    free.id = QStringLiteral("c1");
    free.content = QStringLiteral("c1");
    free.timestamp = homeListMonday;
    auto withCommitment = inputs({}, {free});
    withCommitment.loadingActions = true;
    EXPECT_EQ(shape(verdaneListItems(withCommitment)), (QStringList{"day:2026-03-09", "commitment:c1"}));
}

TEST_F(VerdaneListItemsTest, PrefetchedCardDataMakesAnEntryNew) {
    auto in = inputs({homeListAction("a", homeListMonday, 1)});
    const auto before = verdaneListItems(in);
    // Index 0 is the day header, 1 the action. Building twice from the same inputs gives equal
    // entries; a newly cached image makes them differ, which is what lets a model comparing with
    // sameAs see the card as changed.
    EXPECT_TRUE(before[1].sameAs(verdaneListItems(in)[1]));
    in.localImages.insert(QStringLiteral("a"), {QStringLiteral("/cache/a-img0.jpg")});
    const auto after = verdaneListItems(in);
    EXPECT_FALSE(before[1].sameAs(after[1]));
    EXPECT_EQ(after[1].localImages[0], QStringList{QStringLiteral("/cache/a-img0.jpg")});
    EXPECT_EQ(after[1].unreadAnalysis[0], std::nullopt);
}

// The page's model as the page fills it, checked by the model tester from
// its construction on, while it holds no entries yet.
TEST_F(VerdaneListItemsTest, TheListModelStaysSoundFromNoEntriesThroughEveryShape) {
    PagedListModel model(2, [](const std::any& a, const std::any& b) {
        return std::any_cast<const VerdaneListItem&>(a).sameAs(std::any_cast<const VerdaneListItem&>(b));
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto fill = [&model](const VerdaneListInputs& in) {
        std::vector<PagedListEntry> entries;
        for (VerdaneListItem& item : verdaneListItems(in)) {
            // The key is read before the item is moved into the entry, since a moved-from item no
            // longer has a dependable one.
            QString key = item.key();
            entries.push_back({std::move(key), std::move(item)});
        }
        model.replaceFrom(0, std::move(entries));
        return model.keys();
    };
    EXPECT_EQ(model.itemCount(), 0);
    model.replaceFrom(0, {});
    EXPECT_EQ(model.itemCount(), 0);

    auto in = inputs({});
    in.loadingActions = true;
    EXPECT_EQ(fill(in).size(), 1);
    in = inputs({homeListAction("a", homeListMonday), homeListAction("b", homeListMonday.addDays(-1))});
    EXPECT_EQ(fill(in), (QStringList{"day:2026-03-09", "action:a", "day:2026-03-08", "action:b"}));
    in.wide = true;
    EXPECT_EQ(fill(in), (QStringList{"day:2026-03-09", "row|action:a", "day:2026-03-08", "row|action:b"}));
    in.folded.insert(QStringLiteral("2026-03-09"), true);
    EXPECT_EQ(fill(in), (QStringList{"day:2026-03-09", "day:2026-03-08", "row|action:b"}));
    in = inputs({});
    EXPECT_EQ(fill(in).size(), 1);
    model.replaceFrom(0, {});
    EXPECT_EQ(model.rowCount(), model.headerCount() + 1);
}

// Offsets count in rows of 140: 2800 and 2939 both fall in row 20 and give one window, while 2940
// would begin row 21.
TEST(VerdaneActionWindow, CoversTheVisibleRowsWithMarginsInStepsOfEight) {
    struct Case {
        const char* name;
        int count, margin, columns;
        std::optional<VerdaneListPosition> position;
        std::optional<VerdaneActionWindow> window;
    };
    // A height of 600 shows 5 rows, counting the partly visible one. Scrolled to row 21 in two
    // columns, the first item is 42; rounding down to a multiple of 8 gives the anchor 40, and 40
    // - 30 starts the window at 10. Row 26 ends with item 53, and 53 + 30 gives 83. Both ends are
    // held within the list: with the anchor at 16 the start 16 - 30 becomes 0, and in the list of
    // 30 the end becomes 29.
    const Case cases[] = {
        {"empty list", 0, 30, 1, VerdaneListPosition{0, 600}, std::nullopt},
        {"no position yet", 100, 30, 1, std::nullopt, VerdaneActionWindow{0, 59, 0}},
        {"no position, short list", 10, 90, 2, std::nullopt, VerdaneActionWindow{0, 9, 0}},
        {"at the top", 100, 30, 1, VerdaneListPosition{0, 600}, VerdaneActionWindow{0, 35, 0}},
        {"negative offset counts as 0", 100, 30, 1, VerdaneListPosition{-50, 600}, VerdaneActionWindow{0, 35, 0}},
        // first = 21, visible rows 5, end0 = 26, anchor 16
        {"scrolled", 100, 30, 1, VerdaneListPosition{21 * 140 + 10, 600}, VerdaneActionWindow{0, 56, 16}},
        {"two columns", 200, 30, 2, VerdaneListPosition{21 * 140, 600}, VerdaneActionWindow{10, 83, 40}},
        {"clamped at the end", 30, 30, 1, VerdaneListPosition{25 * 140, 600}, VerdaneActionWindow{0, 29, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdaneActionWindow(c.count, c.margin, c.columns, c.position), c.window);
    }
    // Within one band of 140 the window, hence the signature, stays the same.
    EXPECT_EQ(verdaneActionWindow(100, 30, 1, VerdaneListPosition{2800, 600}),
              verdaneActionWindow(100, 30, 1, VerdaneListPosition{2939, 600}));
}

TEST(VerdanePrefetchSignature, NamesColumnsWindowAndImageCounts) {
    const QDateTime at = homeListMonday;
    const QList<ActionEntity> batch{homeListAction("a", at, 2), homeListAction("b", at)};
    // The text is the columns, the window's numbers with its end last, then id:count pairs joined
    // by a bar. One image more for b turns b:0 into b:1, which is enough for a new signature.
    EXPECT_EQ(verdanePrefetchSignature(1, {0, 1, 0}, batch), QStringLiteral("1:0-0-1:a:2|b:0"));
    const QList<ActionEntity> withImage{homeListAction("a", at, 2), homeListAction("b", at, 1)};
    EXPECT_NE(verdanePrefetchSignature(1, {0, 1, 0}, withImage), verdanePrefetchSignature(1, {0, 1, 0}, batch));
}

}  // namespace
}  // namespace verdane::test
