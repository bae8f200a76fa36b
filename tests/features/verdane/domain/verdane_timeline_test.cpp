// The home timeline as a table: what an entry hides, which commitments stand
// on their own, and the order of the merged list.
#include "features/verdane/domain/entities/verdane_timeline.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using domain::ActionEntity;
using domain::CommitmentEntity;
using domain::VerdaneTimelineRecord;

// Fixed origin for the times in these tests, so a case can speak in small minute numbers:
// minute(5) is 300 seconds later.
const QDateTime timelineBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

QDateTime minute(int n) { return timelineBase.addSecs(60LL * n); }

// The filing time is always set and the creation time only on request, so a case can make the two
// disagree. The title repeats the id, which lets a record be recognised by its content.
ActionEntity timelineAction(const char* id, int filedAt, std::optional<int> createdAt = {},
                            std::optional<QString> entryId = {}) {
    ActionEntity action;
    action.id = QString::fromLatin1(id);
    action.userId = QStringLiteral("u1");
    action.title = action.id;
    action.timestamp = minute(filedAt);
    if (createdAt) {
        action.createdAt = minute(*createdAt);
    }
    action.practiceEntryId = std::move(entryId);
    return action;
}

// Without an actionId the commitment stands alone. entryId links it to a practice entry from the
// commitment's own side, independent of the id lists an entry may carry.
CommitmentEntity timelineCommitment(const char* id, int filedAt, std::optional<QString> actionId = {},
                                    std::optional<int> createdAt = {}, std::optional<QString> entryId = {}) {
    CommitmentEntity commitment;
    commitment.id = QString::fromLatin1(id);
    commitment.userId = QStringLiteral("u1");
    commitment.content = commitment.id;
    commitment.timestamp = minute(filedAt);
    if (createdAt) {
        commitment.createdAt = minute(*createdAt);
    }
    commitment.actionId = std::move(actionId);
    commitment.practiceEntryId = std::move(entryId);
    return commitment;
}

// extra is merged last, so a key given there replaces a default of the same name.
Json timelineEntry(const char* id, int createdAt, Json extra = Json::object()) {
    Json entry = {{"entryId", id}, {"type", "STANDARD"}, {"createdAt", minute(createdAt).toMSecsSinceEpoch()}};
    entry.update(extra);
    return entry;
}

// "a:id", "c:id", "p:id" in list order.
QStringList timelineShape(const QList<VerdaneTimelineRecord>& records) {
    QStringList shape;
    for (const auto& record : records) {
        // A record that is neither an action nor a commitment is shown as "p:", so the fallback
        // stands for practice entries.
        const char* kind = record.kind() == VerdaneTimelineRecord::Kind::action       ? "a:"
                           : record.kind() == VerdaneTimelineRecord::Kind::commitment ? "c:"
                                                                                      : "p:";
        shape << QString::fromLatin1(kind) + record.id();
    }
    return shape;
}

TEST(VerdaneTimelineTest, HidesWhatEntriesOwnAndOrdersNewestFirst) {
    // One row of input and its expected shape. Since expected is an ordered list, each case checks
    // both what is hidden and how the rest is sorted.
    struct Case {
        const char* name;
        QList<ActionEntity> actions;
        QList<CommitmentEntity> commitments;
        QList<Json> entries;
        QStringList expected;
    };
    // Some cases turn on one value. "early-created" is filed at 5 but created at 10, so it
    // precedes an action filed at 9. "B" sorts before "a" because its code unit is 66 against 97.
    // Commitment c1 is hidden for naming a9, though no such action is in the input. Of two entries
    // "e1" the later one, at 6, lists a2, so a1 comes back. Entries that are left out for a bad id
    // or time hide nothing either, so a1 stays there too.
    const QList<Case> cases = {
        {"all empty", {}, {}, {}, {}},
        {"an action owned by an entry of the input disappears, one naming a missing entry stays",
         {timelineAction("a1", 1, {}, QStringLiteral("e1")), timelineAction("a2", 2, {}, QStringLiteral("gone"))},
         {},
         {timelineEntry("e1", 0)},
         {"a:a2", "p:e1"}},
        {"listed in actionIds hides; an object with a numeric actionId does not",
         {timelineAction("a1", 3), timelineAction("5", 2)},
         {},
         {timelineEntry("e1", 0, {{"actionIds", {"a1", 7}}, {"actions", {{{"actionId", 5}}, "junk"}}})},
         {"a:5", "p:e1"}},
        {"embedded action objects hide their ids",
         {timelineAction("a1", 3)},
         {},
         {timelineEntry("e1", 0, {{"actionIds", nullptr}, {"actions", {{{"actionId", "a1"}}}}})},
         {"p:e1"}},
        {"a commitment under an action is never loose; an empty action id is",
         {},
         {timelineCommitment("c1", 1, QStringLiteral("a9")), timelineCommitment("c2", 2, QString())},
         {},
         {"c:c2"}},
        {"commitments owned by id, by object or by entry id disappear",
         {},
         {timelineCommitment("c1", 4), timelineCommitment("c2", 3), timelineCommitment("c3", 2, {}, {}, "e1"),
          timelineCommitment("c4", 1)},
         {timelineEntry("e1", 0, {{"commitmentIds", {"c1"}}, {"commitments", {{{"commitmentId", "c2"}}}}})},
         {"c:c4", "p:e1"}},
        {"creation time wins over the time filed",
         {timelineAction("early-created", 5, 10), timelineAction("filed", 9)},
         {timelineCommitment("c-filed", 7)},
         {},
         {"a:early-created", "a:filed", "c:c-filed"}},
        {"equal times order by UTF-16 id",
         {timelineAction("b", 1), timelineAction("a", 1), timelineAction("B", 1)},
         {},
         {},
         {"a:B", "a:a", "a:b"}},
        {"an entry at the same millisecond as an action sorts by id",
         {timelineAction("m", 4)},
         {},
         {timelineEntry("n", 4), timelineEntry("l", 4)},
         {"p:l", "a:m", "p:n"}},
        {"entries with one id give one record holding the later entry, whose ids alone count",
         {timelineAction("a1", 1), timelineAction("a2", 2)},
         {},
         {timelineEntry("e1", 5, {{"actionIds", {"a1"}}}), timelineEntry("e1", 6, {{"actionIds", {"a2"}}})},
         {"p:e1", "a:a1"}},
        {"an entry without a text id or a numeric time is left out",
         {timelineAction("a1", 1)},
         {},
         {Json{{"entryId", 3}, {"createdAt", 0}, {"actionIds", {"a1"}}}, Json{{"entryId", "x"}, {"createdAt", "1"}}},
         {"a:a1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timelineShape(domain::verdaneTimeline(c.actions, c.commitments, c.entries)), c.expected);
    }
}

TEST(VerdaneTimelineTest, RecordsReadTheirItemAndOutliveTheInputLists) {
    QList<ActionEntity> actions = {timelineAction("a1", 1, 2)};
    // Both entries are "e1". The first lists actionIds and the second does not, so finding no such
    // key later proves that the later entry replaces the earlier one and is not merged with it.
    QList<Json> entries = {timelineEntry("e1", 3, {{"actionIds", {"x"}}}), timelineEntry("e1", 4)};
    // Gives the time as a floating-point number just short of the next millisecond. It must be cut
    // to minute(4); rounding would land one millisecond later.
    entries[1]["createdAt"] = double(minute(4).toMSecsSinceEpoch()) + 0.9;
    const auto records = domain::verdaneTimeline(actions, {}, entries);
    // Emptied before any record is read, so a record that pointed into these lists would be left
    // dangling.
    actions.clear();
    entries.clear();
    ASSERT_EQ(records.size(), 2);
    // The accessors return null for a record of another kind, so this check must stop the test
    // before the pointer is used below.
    ASSERT_NE(records[0].practice(), nullptr);
    EXPECT_EQ(records[0].timestamp(), minute(4));
    EXPECT_EQ(records[0].practice()->count("actionIds"), 0u);
    ASSERT_NE(records[1].action(), nullptr);
    EXPECT_EQ(records[1].action()->title, QStringLiteral("a1"));
    // The action was filed at minute 1 and created at minute 2; the record reports the creation
    // time, the same one the list is sorted by.
    EXPECT_EQ(records[1].timestamp(), minute(2));
    EXPECT_EQ(records[1].commitment(), nullptr);
}

}  // namespace
}  // namespace verdane::test
