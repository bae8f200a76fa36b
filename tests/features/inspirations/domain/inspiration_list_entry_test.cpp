// A list card's entry reads what it can of a record or a draft map and
// shows nothing it cannot read.
#include "features/inspirations/domain/inspiration_list_entry.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Builds entries from hand-written JSON and checks that a field of the wrong type becomes an empty
// value and never a refusal. Each EntryCase pairs a JSON value with the excerpt, time, pin and tag
// ids expected of it, and the first test runs them as a table. The second test covers ids, titles
// and equality.
struct EntryCase {
    const char* name;
    Json value;
    QString excerpt;
    qint64 recordedAt;
    bool pinned;
    QStringList tagIds;
};

TEST(InspirationListEntry, ReadsEachFieldLeniently) {
    const Json readable{{"tagId", "reading"}, {"name", "Reading"}, {"version", 1}};
    // The presence of the preview key decides, not its text, so an empty preview still hides the
    // content. Of the three list items only the one with id, name and version is kept. A time of
    // 1.5 is not rounded but reads as 0.
    const std::vector<EntryCase> cases = {
        {"the preview wins over the text",
         {{"preview", "short"}, {"content", "long text"}, {"recordedAt", 5}, {"pinnedAt", 7}},
         "short",
         5,
         true,
         {}},
        {"an empty preview still wins", {{"preview", ""}, {"content", "long text"}}, "", 0, false, {}},
        {"without a preview the text", {{"content", "long text"}, {"pinnedAt", nullptr}}, "long text", 0, false, {}},
        {"a time that is no integer reads 0", {{"recordedAt", 1.5}}, "", 0, false, {}},
        {"an unreadable tag is left out",
         {{"tags", Json::array({readable, {{"name", "no id"}}, "text"})}},
         "",
         0,
         false,
         {"reading"}},
        {"tags that are no list read none", {{"tags", "reading"}}, "", 0, false, {}},
        {"a value that is no map shows nothing", Json::array({1, 2}), "", 0, false, {}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const InspirationListEntry entry(c.value);
        EXPECT_EQ(entry.excerptSource(), c.excerpt);
        EXPECT_EQ(entry.recordedAt(), c.recordedAt);
        EXPECT_EQ(entry.pinned(), c.pinned);
        QStringList tagIds;
        for (const InspirationTag& tag : entry.tags()) {
            tagIds << tag.id();
        }
        EXPECT_EQ(tagIds, c.tagIds);
    }
}

TEST(InspirationListEntry, NamesARecordOrADraftAndComparesItsWholeMap) {
    const InspirationListEntry record(Json{{"inspirationId", "r1"}, {"title", "Walk"}, {"version", 1}});
    // The title is the number 3, which must read as empty and not as "3".
    const InspirationListEntry draft(Json{{"localId", "d1"}, {"syncState", "queued"}, {"title", 3}});
    EXPECT_EQ(record.recordId(), "r1");
    EXPECT_EQ(record.localId(), "");
    EXPECT_EQ(record.title(), "Walk");
    EXPECT_EQ(draft.localId(), "d1");
    EXPECT_EQ(draft.syncState(), "queued");
    EXPECT_EQ(draft.title(), "") << "a title that is no text";
    // A change the card does not show still makes another entry, so the row takes the new version.
    const InspirationListEntry newer(Json{{"inspirationId", "r1"}, {"title", "Walk"}, {"version", 2}});
    EXPECT_FALSE(record == newer);
    EXPECT_NE(record.stamp(), newer.stamp());
    // An entry rebuilt from its own json() is equal, so the map holds all that the comparison
    // looks at.
    EXPECT_TRUE(record == InspirationListEntry(record.json()));
}

}  // namespace
}  // namespace verdane
