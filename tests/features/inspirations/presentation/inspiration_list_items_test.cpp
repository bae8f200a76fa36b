// The entries of the inspirations list, read as a table of keys, and which
// state changes count as a change of an entry.
#include "features/inspirations/presentation/pages/inspiration_list_items.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace verdane::test {
namespace {

// A null pinnedAt leaves the key out of the record instead of storing a null, so listRecord("a")
// has no pin field at all, while listRecord("p", 5) carries pinnedAt 5.
Json listRecord(const char* id, Json pinnedAt = nullptr) {
    Json record{{"inspirationId", id}, {"version", 1}, {"recordedAt", 1}, {"preview", "text"}};
    if (!pinnedAt.is_null()) {
        record["pinnedAt"] = pinnedAt;
    }
    return record;
}

// A draft is identified by localId, not by inspirationId, and its row key is built from that:
// localId "d" is expected as "local:d".
Json listDraft(const char* localId, const char* content, qint64 recordedAt, const char* syncState = "draft") {
    return Json{{"localId", localId}, {"content", content}, {"recordedAt", recordedAt}, {"syncState", syncState}};
}

// Comparing the keys as an ordered list checks which rows exist and in what order at once. It does
// not see flag, busy or pinnable, which the next test reads from the items directly.
QStringList keysOf(const InspirationsListState& state) {
    QStringList keys;
    for (const InspirationListItem& item : inspirationListItems(state)) {
        keys << item.key();
    }
    return keys;
}

// Loading has to be off for the empty row to appear: with nothing cached, a running load is
// expected to give no rows, a finished one the single key "empty".
InspirationsListState loaded() {
    InspirationsListState state;
    state.loading = false;
    return state;
}

TEST(InspirationListItems, ListTheSectionsInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(InspirationsListState&)> setUp;
        QStringList keys;
    };
    const Case cases[] = {
        {"a load runs with nothing cached: nothing at all", [](InspirationsListState& s) { s.loading = true; }, {}},
        {"nothing loaded: the empty state", [](InspirationsListState&) {}, {"empty"}},
        {"an error and nothing loaded: the error only",
         [](InspirationsListState& s) { s.error = std::make_exception_ptr(std::runtime_error("offline")); },
         {"error"}},
        {"records with a further page",
         [](InspirationsListState& s) {
             s.records = {listRecord("a"), listRecord("b")};
             // This alone asks for the "load-more" row; the cases that leave last untouched expect
             // none.
             s.last = false;
         },
         {"heading", "idea:a", "idea:b", "load-more"}},
        {"the pinned section open, with a further page, above the drafts and records",
         [](InspirationsListState& s) {
             s.pinningSupported = true;
             s.pinnedTotal = 3;
             s.pinned = {listRecord("p", 5)};
             // The pinned section pages on its own: pinnedLast adds "more-pinned", and since last
             // is untouched here, no "load-more" follows the records.
             s.pinnedLast = false;
             s.drafts = {listDraft("d", "draft text", 1)};
             s.records = {listRecord("a")};
         },
         {"pinned-toggle", "pinned:p", "more-pinned", "local:d", "heading", "idea:a"}},
        {"a folded pinned section shows only its button",
         [](InspirationsListState& s) {
             s.pinningSupported = true;
             // The pinned entry is loaded but its row is held back by the fold. No "empty" row is
             // expected either, although there are no records or drafts.
             s.pinnedCollapsed = true;
             s.pinnedTotal = 1;
             s.pinned = {listRecord("p", 5)};
         },
         {"pinned-toggle"}},
        {"without pinning support no pinned section stands above the records",
         [](InspirationsListState& s) {
             s.pinnedTotal = 1;
             s.pinned = {listRecord("p", 5)};
             s.records = {listRecord("a")};
         },
         {"heading", "idea:a"}},
        {"drafts newest first, blank ones left out; a draft alone is no empty list",
         [](InspirationsListState& s) {
             // By time alone the order would be blank (9), new (5), old (1). The blank draft holds
             // only white space and drops out, which leaves new before old; giving it the highest
             // time shows that it is really removed and not just sorted last.
             s.drafts = {listDraft("old", "old", 1), listDraft("blank", "  \n ", 9),
                         listDraft("new", "new", 5, "queued")};
         },
         {"local:new", "local:old"}},
        {"drafts the keyword does not match are left out",
         [](InspirationsListState& s) {
             // The lower-case keyword has to find "Walk", so the match ignores case.
             s.filters.keyword = QStringLiteral("walk");
             s.drafts = {listDraft("a", "a Walk outside", 1), listDraft("b", "reading", 2)};
         },
         {"local:a"}},
    };
    for (const Case& c : cases) {
        // Every case starts from its own state, so a setUp only names what differs from a
        // finished, empty load.
        InspirationsListState state = loaded();
        c.setUp(state);
        EXPECT_EQ(keysOf(state), c.keys) << c.name;
    }
}

TEST(InspirationListItems, TellTheFiltersAndThePinStatesToTheirRows) {
    InspirationsListState state = loaded();
    state.filters.tagIds = {QStringLiteral("t1")};
    std::vector<InspirationListItem> items = inspirationListItems(state);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].flag) << "the empty state of a filtered list says so";

    state.records = {listRecord("a"), listRecord("b")};
    state.pinningSupported = true;
    // The rows are the heading, a and b, so b is items[2]. Only its id is in flight, which shows
    // that busy is decided per record and not for the whole list.
    state.pinsInFlight = {QStringLiteral("b")};
    items = inspirationListItems(state);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].flag) << "the heading reads \"matching\" while filtered";
    EXPECT_FALSE(items[1].busy);
    EXPECT_TRUE(items[2].busy);
    EXPECT_TRUE(items[1].pinnable);
}

TEST(InspirationListItems, CountOnlyChangedEntriesAsChanged) {
    InspirationsListState state = loaded();
    state.records = {listRecord("a"), listRecord("b")};
    state.last = false;
    // Four rows are expected here: the heading, a, b and "load-more", at the indexes 0 to 3 used
    // below.
    const std::vector<InspirationListItem> before = inspirationListItems(state);

    InspirationsListState next = state;
    // Each change is aimed at one row: the pin time at b (index 2), the loading flag at
    // "load-more" (index 3). The other two rows must compare as unchanged.
    next.records[1]["pinnedAt"] = 7;
    next.loading = true;
    const std::vector<InspirationListItem> after = inspirationListItems(next);
    ASSERT_EQ(before.size(), after.size());
    // sameAs is then checked position by position, which only means something while both lists
    // hold the same keys in the same order.
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(before[i].key(), after[i].key());
    }
    EXPECT_TRUE(after[0].sameAs(before[0])) << "heading";
    EXPECT_TRUE(after[1].sameAs(before[1])) << "an untouched record keeps its view";
    EXPECT_FALSE(after[2].sameAs(before[2])) << "a record whose pin changed";
    EXPECT_FALSE(after[3].sameAs(before[3])) << "load more is disabled while loading";
}

// A record's date in each interface language: no pattern letter is left in it.
TEST(InspirationDate, IsWrittenInTheInterfaceLanguage) {
    // The minute 49 reads the same on a 12-hour and a 24-hour clock and occurs nowhere else in
    // this date, so finding "49" shows that the time was written.
    const qint64 evening = QDateTime(QDate(2026, 12, 17), QTime(23, 49)).toMSecsSinceEpoch();
    for (const QLocale& locale : {QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
                                  QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QWidget view;
        view.setLocale(locale);
        const QString text = inspirationDate(&view, evening);
        EXPECT_TRUE(text.contains(QStringLiteral(" · "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("2026"))) << text.toStdString();
        // The comparison is case-sensitive, so the small b of a spelled-out December would not be
        // taken for a pattern letter.
        EXPECT_FALSE(text.contains(QLatin1Char('B'))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("49"))) << text.toStdString();
    }
}

}  // namespace
}  // namespace verdane::test
