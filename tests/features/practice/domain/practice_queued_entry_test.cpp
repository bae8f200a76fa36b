/*
 * Checks two things needed when an entry is reopened or its records are unlinked. The first test
 * rebuilds an editable entry from a queued payload and its projection, which are joined by record
 * id. The second checks that a request id is remembered for the same entry, list, record and
 * version, so that a retry repeats the id.
 */
#include "features/practice/domain/practice_detach_request_ids.h"
#include "features/practice/domain/practice_entry_wire.h"

#include "core/error/data_format_exception.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_queued_entry_test {
namespace {

TEST(PracticeQueuedEntryTest, AQueuedEntryReopensWithItsCardsImagesAndLinks) {
    // The payload holds new records in full but earlier ones only as ids, so old-a and old-c can
    // be shown only with the projection's help.
    const Json payload{{"note", "kept"},
                       {"seedId", 4},
                       {"actions", {{{"actionId", "a1"}, {"createdAt", 7}, {"title", "Helped"}}}},
                       {"commitments", {{{"commitmentId", "c1"}, {"deadlineAt", 99}, {"content", "Call"}}}},
                       {"actionIds", {"old-a"}},
                       {"commitmentIds", {"old-c"}}};
    // Supplies what the payload lacks: the local image path of a1 and the contents of the linked
    // records.
    const Json projection{{"actions", {{{"actionId", "a1"}, {"localImagePaths", {"/copies/1.png"}}},
                                       {{"actionId", "old-a"}, {"title", "Earlier"}}}},
                          {"commitments", {{{"commitmentId", "c1"}}, {{"commitmentId", "old-c"}, {"content", "Old"}}}}};
    const PracticeQueuedEntry queued = practiceQueuedEntry(payload, projection);
    EXPECT_EQ(queued.note, QStringLiteral("kept"));
    EXPECT_EQ(queued.seedId, 4);
    ASSERT_EQ(queued.actions.size(), 1u);
    EXPECT_EQ(queued.actions[0].localImagePaths, QStringList{QStringLiteral("/copies/1.png")});
    // The 1000 passed here would show up as createdAt if the draft had lost its stored 7.
    EXPECT_EQ(practiceActionBody(queued.actions[0], 1000)["createdAt"], 7) << "its creation time stays";
    ASSERT_EQ(queued.commitments.size(), 1u);
    EXPECT_EQ(queued.commitments[0].deadlineAt, 99);
    // The projection lists two actions, but a1 is already a card, so only old-a counts as a link.
    ASSERT_EQ(queued.linkedActions.size(), 1u);
    EXPECT_EQ(queued.linkedActions[0]["title"], "Earlier");
    ASSERT_EQ(queued.linkedCommitments.size(), 1u);
    EXPECT_THROW(practiceQueuedEntry(payload, Json{{"actions", Json::array()}}), DataFormatException)
        << "the projection's commitments must be a list";
    EXPECT_THROW(practiceQueuedEntry(Json{{"actions", {1}}}, projection), DataFormatException);
}

TEST(PracticeDetachRequestIdsTest, ARetryOfTheSameDetachKeepsItsRequestId) {
    int made = 0;
    // The injected maker counts its calls, which shows whether an id was made or reused.
    PracticeDetachRequestIds ids([&made] { return QStringLiteral("id-%1").arg(++made); });
    const QString first = ids.requestIdFor("e1", "actions", "a1", 3);
    EXPECT_EQ(ids.requestIdFor("e1", "actions", "a1", 3), first);
    EXPECT_NE(ids.requestIdFor("e1", "actions", "a1", 4), first) << "a new version is a new request";
    EXPECT_NE(ids.requestIdFor("e1", "commitments", "a1", 3), first);
    EXPECT_NE(ids.requestIdFor("e1", "actions", "a2", 3), first);
    // Five lookups with four distinct keys call the maker four times; the repeated one did not.
    EXPECT_EQ(made, 4);
    // Without a maker the ids are 36 characters long, the length of a UUID text without braces.
    EXPECT_EQ(PracticeDetachRequestIds().requestIdFor("e1", "actions", "a1", 1).size(), 36);
}

}  // namespace
}  // namespace practice_queued_entry_test
}  // namespace verdane
