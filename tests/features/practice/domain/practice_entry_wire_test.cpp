/*
 * Follows a practice entry from its editable drafts to the JSON built from them. The payload is
 * built first from the content and a clock value. The local projection then extends that payload
 * with what views need, and the append body picks the record lists out of it. Both take the
 * finished payload as input, so a change to its keys or their order shows up in them too. Most
 * cases start from one shared standard entry and alter just the part under test.
 */
#include "features/practice/domain/practice_entry_wire.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_entry_wire_test {
namespace {

// A fixed time in milliseconds that serves both as the entry's creation time and as the current
// time, so derived deadlines can be written as kNow plus an offset.
constexpr qint64 kNow = 1'767'250'000'000;

// Returns the keys in iteration order, which for this Json type is the order of insertion.
// Comparing the result with a list therefore checks the order of the members as well as their
// presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// The title is set on the draft after it is read from its source, standing for text typed by the
// user, so it may carry padding that the payload has to trim.
PracticeActionDraft action(const char* id, const char* type, const char* title) {
    PracticeActionDraft draft = PracticeActionDraft::fromSource(Json{{"actionId", id}, {"type", type}});
    draft.title = QString::fromUtf8(title);
    draft.seedIds = {3};
    return draft;
}

// A new six-period entry with a titled positive card and a commitment that pointed at the empty negative card.
PracticeEntryContent newStandardEntry() {
    PracticeEntryContent content;
    content.entryId = QStringLiteral("e1");
    content.type = PracticeType::standard;
    content.createdAt = kNow;
    content.note = QStringLiteral("  kept as typed ");
    content.planId = QStringLiteral("p1");
    content.occurrenceId = QStringLiteral("o1");
    content.seedId = 3;
    content.actions.push_back(action("a-positive", "POSITIVE", "  Helped a neighbour  "));
    // No action in this content has the id a-negative, so the reference points at nothing that
    // will be saved.
    PracticeCommitmentDraft commitment =
        PracticeCommitmentDraft::fromSource(Json{{"commitmentId", "c1"}, {"actionId", "a-negative"}});
    commitment.content = QStringLiteral(" Call mum ");
    content.commitments.push_back(commitment);
    return content;
}

TEST(PracticeEntryWireTest, ANewStandardEntryBecomesItsPayload) {
    const Json payload = practiceEntryPayload(newStandardEntry(), kNow);
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"entryId", "type", "createdAt", "note", "planId",
                                                         "occurrenceId", "seedId", "actions", "commitments",
                                                         "actionIds", "commitmentIds"}));
    EXPECT_EQ(payload["type"], "STANDARD");
    // The note goes out exactly as typed, while the action title and the commitment content below
    // lose their surrounding spaces.
    EXPECT_EQ(payload["note"], "  kept as typed ");
    EXPECT_EQ(payload["seedId"], 3);
    ASSERT_EQ(payload["actions"].size(), 1u);
    const Json& saved = payload["actions"][0];
    EXPECT_EQ(keysOf(saved), (std::vector<std::string>{"actionId", "createdAt", "title", "description", "type",
                                                       "actionRank", "seedIds", "customSeedIds", "goalIds",
                                                       "imageNames", "seedPartner"}));
    // An action draft without a createdAt of its own gets a time equal to the entry's; one
    // reloaded with a time keeps it, as the 42 in the next test shows.
    EXPECT_EQ(saved["createdAt"], payload["createdAt"]);
    EXPECT_EQ(saved["title"], "Helped a neighbour");
    // The unset rank is still sent as an explicit null, so the set of keys does not vary with it.
    EXPECT_TRUE(saved["actionRank"].is_null());
    ASSERT_EQ(payload["commitments"].size(), 1u);
    const Json& promised = payload["commitments"][0];
    EXPECT_EQ(keysOf(promised),
              (std::vector<std::string>{"commitmentId", "createdAt", "actionId", "content", "deadlineAt"}));
    EXPECT_TRUE(promised["actionId"].is_null()) << "the empty negative card is not saved";
    EXPECT_EQ(promised["content"], "Call mum");
    // With neither a deadline nor a duration set here, the commitment falls due 24 hours after
    // kNow: 1440 minutes of 60'000 ms make 86'400'000.
    EXPECT_EQ(promised["deadlineAt"], kNow + 86'400'000);
    // With nothing linked the id lists are present and empty, not left out.
    EXPECT_EQ(payload["actionIds"], Json::array());
    EXPECT_EQ(payload["commitmentIds"], Json::array());
}

TEST(PracticeEntryWireTest, CardsKeepWhatTheyWereReloadedWith) {
    PracticeActionDraft kept = PracticeActionDraft::fromSource(Json{{"actionId", "a1"},
                                                                    {"createdAt", 42},
                                                                    {"type", "NEGATIVE"},
                                                                    {"seedPartnerUserId", ""},
                                                                    {"seedPartnerPermission", "EDIT"},
                                                                    {"pluginName", "assistant"},
                                                                    {"pluginContent", nullptr},
                                                                    {"description", " as typed "}});
    const Json body = practiceActionBody(kept, kNow);
    EXPECT_EQ(body["createdAt"], 42);
    // Unlike the title, the description keeps its leading and trailing space.
    EXPECT_EQ(body["description"], " as typed ");
    EXPECT_EQ(body["seedPartnerUserId"], "") << "an emptied partner id is still sent";
    EXPECT_EQ(body["seedPartnerPermission"], "EDIT");
    EXPECT_EQ(body["pluginName"], "assistant");
    // A plugin member that was reloaded as null is left out of the body, although pluginName
    // beside it is kept.
    EXPECT_FALSE(body.contains("pluginContent"));
    // A card that never had a partner sends no partner key at all, which keeps "no partner"
    // distinct from the emptied partner above.
    EXPECT_FALSE(practiceActionBody(action("a2", "POSITIVE", "x"), kNow).contains("seedPartnerUserId"));

    PracticeCommitmentDraft fixed =
        PracticeCommitmentDraft::fromSource(Json{{"commitmentId", "c1"}, {"createdAt", 7}, {"deadlineAt", 99}});
    fixed.minutes = 15;
    EXPECT_EQ(practiceCommitmentBody(fixed, kNow)["deadlineAt"], 99) << "a kept deadline wins over the duration";
    // With the fixed deadline gone the 15 minutes take effect. They count from the kNow argument
    // and not from createdAt 7, so the result is kNow + 900'000.
    fixed.deadlineAt.reset();
    EXPECT_EQ(practiceCommitmentBody(fixed, kNow)["deadlineAt"], kNow + 15 * 60'000);
    EXPECT_EQ(practiceCommitmentBody(fixed, kNow)["createdAt"], 7);
}

TEST(PracticeEntryWireTest, ACustomEntryHasNoSeedAndLinksByIdOnly) {
    // The shared entry still holds seedId 3; the change of type alone has to keep it out of the
    // payload.
    PracticeEntryContent content = newStandardEntry();
    content.type = PracticeType::custom;
    // Whole records are linked here, but the payload carries just their ids. The content must keep
    // the records, because the projection shows linked actions with their other members.
    content.linkedActions.push_back(Json{{"actionId", "old-action"}, {"title", "Earlier"}});
    content.linkedCommitments.push_back(Json{{"commitmentId", "old-commitment"}, {"content", "Earlier"}});
    content.commitments[0].actionId = QStringLiteral("old-action");
    const Json payload = practiceEntryPayload(content, kNow);
    EXPECT_FALSE(payload.contains("seedId"));
    EXPECT_EQ(payload["commitments"][0]["actionId"], "old-action") << "a linked action is a valid target";
    EXPECT_EQ(payload["actionIds"], Json::array({"old-action"}));
    EXPECT_EQ(payload["commitmentIds"], Json::array({"old-commitment"}));
    // The linked action is not copied into "actions", which still holds just the new card.
    EXPECT_EQ(payload["actions"].size(), 1u);
    // Dependencies list the linked actions before the linked commitments. The plan and occurrence
    // ids of the entry are not among them.
    EXPECT_EQ(practiceEntryDependencyIds(content),
              (QStringList{QStringLiteral("old-action"), QStringLiteral("old-commitment")}));
}

TEST(PracticeEntryWireTest, TheProjectionShowsTheEntryAsLocalViewsNeedIt) {
    PracticeEntryContent content = newStandardEntry();
    content.calendarAllocationId = QStringLiteral("alloc");
    content.actions[0].localImagePaths = {QStringLiteral("/images/one.jpg")};
    content.actions[0].goalIds = {QStringLiteral("g1")};
    content.linkedActions.push_back(Json{{"actionId", "old-action"}, {"title", "Earlier"}});
    // The projection needs this payload together with the same content: the payload gives the
    // saved shape, and the content gives the image paths and linked records that the payload
    // leaves out.
    const Json payload = practiceEntryPayload(content, kNow);
    PracticeProjectionSource source;
    source.userId = QStringLiteral("u1");
    source.seedCycle = true;
    source.plan = PracticePlan(Json{{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 1},
                                    {"standardMode", "SEED_CYCLE"}, {"roundNo", 2}, {"roundRootId", "root"}});
    source.occurrence = PracticeOccurrence(
        Json{{"occurrenceId", "o1"}, {"planId", "p1"}, {"itemVersionId", "v9"}, {"itemName", "Kindness"}});
    const Json projection = practiceEntryProjection(payload, content, source);

    std::vector<std::string> keys = keysOf(projection);
    // The projection keeps the payload's keys in place and appends its own, so the last eight are
    // the added ones. Adding another key to the projection means changing this count along with
    // the list.
    const std::vector<std::string> added(keys.end() - 8, keys.end());
    EXPECT_EQ(added, (std::vector<std::string>{"status", "version", "calendarOccurrence", "standardMode",
                                               "plannedSeedId", "roundRootId", "roundNo", "item"}))
        << "actions and commitments keep their places; the added keys follow in order";
    EXPECT_EQ(projection["status"], "ACTIVE");
    // An entry that so far exists only locally starts at version 0, whatever the version of its
    // plan, which is 1 here.
    EXPECT_EQ(projection["version"], 0);
    EXPECT_EQ(projection["calendarOccurrence"], source.occurrence->json());
    EXPECT_EQ(projection["roundNo"], 2);
    // The item is built from the occurrence, and its itemName becomes "name" on the way.
    EXPECT_EQ(projection["item"], (Json{{"itemVersionId", "v9"}, {"name", "Kindness"}}));
    const Json& mine = projection["actions"][0];
    EXPECT_EQ(mine["userId"], "u1");
    EXPECT_EQ(mine["timestamp"], mine["createdAt"]);
    EXPECT_EQ(mine["practiceEntryId"], "e1");
    EXPECT_EQ(mine["localImagePaths"], Json::array({"/images/one.jpg"}));
    EXPECT_FALSE(payload["actions"][0].contains("localImagePaths")) << "images travel as attachments";
    // Linked actions follow the new ones. They get the id of this entry but no userId, so they
    // stay distinguishable from the cards written here.
    const Json& linked = projection["actions"][1];
    EXPECT_EQ(linked["actionId"], "old-action");
    EXPECT_EQ(linked["practiceEntryId"], "e1");
    EXPECT_FALSE(linked.contains("userId"));
    const Json& promised = projection["commitments"][0];
    // Local views read the due time under "deadline" as well, so the projection repeats the value
    // of deadlineAt there.
    EXPECT_EQ(promised["deadline"], promised["deadlineAt"]);
    EXPECT_EQ(promised["status"], "PENDING");
    EXPECT_EQ(practiceEntryAttachments(content), QStringList{QStringLiteral("/images/one.jpg")});
}

TEST(PracticeEntryWireTest, AnEditedEntryKeepsTheQueuedProjectionsItemAndOccurrence) {
    PracticeEntryContent content = newStandardEntry();
    content.calendarAllocationId = QStringLiteral("alloc");
    PracticeProjectionSource source;
    source.userId = QStringLiteral("u1");
    // Neither plan nor occurrence is given, so the earlier projection is the one source left for
    // the calendar occurrence and the item. Without this fallback an edit would lose both from the
    // local view.
    source.localProjection =
        Json{{"calendarOccurrence", {{"slotId", "s1"}}}, {"item", {{"itemVersionId", "v1"}, {"name", "Patience"}}}};
    const Json projection = practiceEntryProjection(practiceEntryPayload(content, kNow), content, source);
    EXPECT_EQ(projection["calendarOccurrence"], (Json{{"slotId", "s1"}}));
    EXPECT_EQ(projection["item"], (Json{{"itemVersionId", "v1"}, {"name", "Patience"}}));
    EXPECT_FALSE(projection.contains("standardMode"));
    // The item version is also stamped on the actions, here v1 from the earlier projection.
    EXPECT_EQ(projection["actions"][0]["itemVersionId"], "v1");
}

TEST(PracticeEntryWireTest, TheAppendBodyCarriesTheRequestIdAndTheRecords) {
    PracticeEntryContent content = newStandardEntry();
    content.linkedCommitments.push_back(Json{{"commitmentId", "old"}});
    const Json payload = practiceEntryPayload(content, kNow);
    // The append body takes its lists from the finished payload, so trimming, default deadlines
    // and dropped references are already settled. Entry members such as note and planId are left
    // behind, and the request id comes first.
    const Json body = practiceAppendBody(QStringLiteral("r-1"), payload);
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"requestId", "actions", "commitments", "actionIds",
                                                      "commitmentIds"}));
    EXPECT_EQ(body["requestId"], "r-1");
    EXPECT_EQ(body["actions"], payload["actions"]);
    EXPECT_EQ(body["commitmentIds"], Json::array({"old"}));
}

}  // namespace
}  // namespace practice_entry_wire_test
}  // namespace verdane
