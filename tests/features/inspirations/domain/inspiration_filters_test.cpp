// The list filters: day bounds in local time, whether they are active, and
// the same rules applied to a draft on this device.
#include "features/inspirations/domain/inspiration_filters.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Checks the bounds that InspirationFilters derives from its days, then applies whole filters to
// drafts, and last looks at isActive() and the sorted tags. Expected times come from localTime(),
// which uses the zone of the machine running the test, so no offset is written into the cases.
// draft() builds the map that matchesDraft() reads, with absent standing for a key to leave out.
// The two day filters are checked for their bounds first and then used again in the table.
qint64 localTime(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch();
}

Json draft(const Json& title, const Json& content, const Json& tagIds, const Json& recordedAt) {
    Json value = Json::object();
    for (const auto& [key, field] :
         {std::pair{"title", title}, {"content", content}, {"tagIds", tagIds}, {"recordedAt", recordedAt}}) {
        if (!field.is_discarded()) {
            value[key] = field;
        }
    }
    return value;
}

// A discarded value differs from null: draft() leaves its key out, whereas nullptr, as in the
// "Body text" row, stores a JSON null.
const Json absent = Json(Json::value_t::discarded);

TEST(InspirationFilters, BoundsAreLocalMidnightsAndTheLastDayIsIncluded) {
    InspirationFilters lastDay{.end = QDate(2026, 5, 31)};
    EXPECT_FALSE(lastDay.from());
    // The end is exclusive and lies at the midnight after the last day. For 31 May that is 1 June
    // 00:00, so 23:59 on the 31st is inside and 1 June 00:00 is not.
    EXPECT_EQ(lastDay.until(), localTime(2026, 6, 1, 0, 0));
    InspirationFilters firstDay{.start = QDate(2026, 5, 10)};
    EXPECT_EQ(firstDay.from(), localTime(2026, 5, 10, 0, 0));
    EXPECT_FALSE(firstDay.until());

    struct Case {
        const char* name;
        InspirationFilters filters;
        Json draft;
        bool matches;
    };
    // A draft must pass every filter that is set. The keyword is trimmed and ignores case; "ab"
    // misses the title "a" with the content "b" because a line break stands between them. The
    // draft must carry all selected tags, but may have more, in any order. A missing recordedAt
    // counts as 0, which lies long before the first day.
    const Case cases[] = {
        {"31 May 23:59 before an end of 31 May", lastDay, draft("", "x", absent, localTime(2026, 5, 31, 23, 59)), true},
        {"1 June 00:00 after an end of 31 May", lastDay, draft("", "x", absent, localTime(2026, 6, 1, 0, 0)), false},
        {"first day at midnight", firstDay, draft("", "x", absent, localTime(2026, 5, 10, 0, 0)), true},
        {"the evening before the first day", firstDay, draft("", "x", absent, localTime(2026, 5, 9, 23, 59)), false},
        {"no recorded time reads as 0", firstDay, draft("", "x", absent, absent), false},
        {"keyword in the title, any case",
         {.keyword = QStringLiteral("  IDEA ")},
         draft("My idea", "body", absent, 0),
         true},
        {"keyword in the content", {.keyword = QStringLiteral("body")}, draft(nullptr, "Body text", absent, 0), true},
        {"keyword across title and content is cut by the line break",
         {.keyword = QStringLiteral("ab")},
         draft("a", "b", absent, 0),
         false},
        {"keyword missing", {.keyword = QStringLiteral("zzz")}, draft("a", "b", absent, 0), false},
        {"spaces only match everything", {.keyword = QStringLiteral("   ")}, draft(absent, absent, absent, 0), true},
        {"all selected tags carried",
         {.tagIds = {QStringLiteral("a"), QStringLiteral("b")}},
         draft("", "", Json::array({"b", "c", "a"}), 0),
         true},
        {"only one of two tags",
         {.tagIds = {QStringLiteral("a"), QStringLiteral("b")}},
         draft("", "", Json::array({"a"}), 0),
         false},
        {"no tag ids but a tag selected", {.tagIds = {QStringLiteral("a")}}, draft("", "", absent, 0), false},
        {"no tag ids and none selected", {}, draft("", "", absent, 0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filters.matchesDraft(c.draft), c.matches) << c.name;
    }
}

TEST(InspirationFilters, ActiveAndSortedTags) {
    // The keyword counts only after trimming, so spaces and a line break alone leave the filters
    // inactive. A tag or an end day is enough by itself.
    EXPECT_FALSE(InspirationFilters{.keyword = QStringLiteral(" \n ")}.isActive());
    EXPECT_TRUE(InspirationFilters{.keyword = QStringLiteral(" a ")}.isActive());
    EXPECT_TRUE(InspirationFilters{.tagIds = {QStringLiteral("a")}}.isActive());
    EXPECT_TRUE(InspirationFilters{.end = QDate(2026, 1, 1)}.isActive());
    EXPECT_EQ(
        (InspirationFilters{.tagIds = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}}.sortedTagIds()),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

}  // namespace
}  // namespace verdane
