// The practice entry composer's form apart from its view: how each opening
// fills it, when it is ready and what it lacks, the snapshot that tells a
// change, and what a save holds.
#include "core/error/data_format_exception.h"
#include "features/practice/application/practice_entry_composer_form.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Ids "id-1", "id-2", … in the order they are asked for.
struct CountingIds {
    int next = 0;
    // The returned maker captures this object, so the CountingIds must outlive it. Tests read next
    // afterwards to see how many ids were asked for.
    PracticeIdMaker maker() {
        return [this] { return QStringLiteral("id-%1").arg(++next); };
    }
};

// Builds an operation the way the offline queue would hand it over. The operation and the record
// share one id, taken from the payload's entryId or "e-1" when the payload has none. The payload
// is what would be sent, the projection what is shown, and a test may let the two differ.
OfflineOperation queuedEntry(Json payload, Json projection, qint64 createdAt = 5000) {
    OfflineOperation operation;
    operation.operationId = operation.recordId = QString::fromStdString(payload.value("entryId", std::string("e-1")));
    operation.entityType = OfflineEntityType::practiceEntry;
    operation.payloadJson = json::dump(payload);
    operation.projectionJson = json::dump(projection);
    operation.createdAtMs = createdAt;
    return operation;
}

// The plan carries both a seed and a goal, so this also shows that each prefilled card inherits
// them, not just the form.
TEST(PracticeComposerFormTest, ANewSixPeriodEntryStartsWithTwoCardsAndALinkedCommitment) {
    CountingIds ids;
    PracticeComposerOpening opening;
    opening.plan = PracticePlan(Json{{"planId", "p1"}, {"type", "STANDARD"}, {"seedId", 4}, {"goalId", "g1"}});
    const PracticeComposerForm form = practiceComposerStart(opening, ids.maker());

    // The entry asks for its id before any card or commitment does, so the order of calls to the
    // maker is part of what is fixed here.
    EXPECT_EQ(form.entryId, QStringLiteral("id-1"));
    EXPECT_EQ(form.seedId, 4);
    ASSERT_EQ(form.actions.size(), 2u);
    EXPECT_EQ(form.actions[0].type, QStringLiteral("POSITIVE"));
    EXPECT_EQ(form.actions[1].type, QStringLiteral("NEGATIVE"));
    for (const PracticeComposerAction& action : form.actions) {
        EXPECT_EQ(action.seedIds, std::vector<qint64>{4});
        EXPECT_EQ(action.goalIds, QStringList{QStringLiteral("g1")});
    }
    ASSERT_EQ(form.commitments.size(), 1u);
    // The starting commitment hangs on the negative card, not the first one. Its 1440 minutes are
    // 24 hours.
    EXPECT_EQ(form.commitments[0].actionId, form.actions[1].actionId);
    EXPECT_EQ(form.commitments[0].minutes, 1440);
    EXPECT_EQ(practiceFirstSectionId(form), form.actions[0].actionId);
    // Prefilled seeds, goals and the linked commitment do not count as input; otherwise an
    // untouched form could be saved.
    EXPECT_FALSE(practiceHasEntries(form));
    EXPECT_FALSE(practiceComposerReady(form, PracticeType::standard, false));
}

// Precedence is shown by leaving sources out. The first row offers 7, 2, 3 and 5 at once and must
// give 7; the third offers 3 and 5 and must give 3. With no source at all the seed is 1.
TEST(PracticeComposerFormTest, TheSeedComesFromTheFirstSourceThatHasOne) {
    struct Case {
        const char* name;
        std::optional<Json> appendTo;
        std::optional<Json> occurrence;
        std::optional<Json> plan;
        qint64 seed;
    };
    const Case cases[] = {
        {"planned seed of the appended entry", Json{{"entryId", "e"}, {"plannedSeedId", 7}, {"seedId", 2}},
         Json{{"occurrenceId", "o"}, {"seedId", 3}}, Json{{"planId", "p"}, {"type", "STANDARD"}, {"seedId", 5}}, 7},
        {"seed of the appended entry", Json{{"entryId", "e"}, {"seedId", 2}}, std::nullopt, std::nullopt, 2},
        {"the occurrence's", std::nullopt, Json{{"occurrenceId", "o"}, {"seedId", 3}},
         Json{{"planId", "p"}, {"type", "STANDARD"}, {"seedId", 5}}, 3},
        {"the plan's", std::nullopt, std::nullopt, Json{{"planId", "p"}, {"type", "STANDARD"}, {"seedId", 5}}, 5},
        {"none", std::nullopt, std::nullopt, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingIds ids;
        PracticeComposerOpening opening;
        opening.appendTo = c.appendTo;
        // The occurrence and plan stay unset unless the row has them, so an absent source is
        // really absent and not an empty object.
        if (c.occurrence) {
            opening.occurrence = PracticeOccurrence(*c.occurrence);
        }
        if (c.plan) {
            opening.plan = PracticePlan(*c.plan);
        }
        EXPECT_EQ(practiceComposerStart(opening, ids.maker()).seedId, c.seed);
    }
}

// The type of the opening decides whether a card is given a seed at the start, and the type passed
// to each check decides whether the lack of one matters.
TEST(PracticeComposerFormTest, ACustomPracticeCardNeedsNoSeedAndStartsWithout) {
    CountingIds ids;
    PracticeComposerOpening opening;
    opening.type = PracticeType::custom;
    PracticeComposerForm form = practiceComposerStart(opening, ids.maker());
    EXPECT_TRUE(form.actions[0].seedIds.empty());
    // A title is the only thing filled in, which is enough for a custom card.
    form.actions[0].title = QStringLiteral("读书");
    EXPECT_FALSE(practiceNeedsDetails(form.actions[0], PracticeType::custom));
    EXPECT_TRUE(practiceComposerReady(form, PracticeType::custom, false));
    // The same card in the six-period journal must name a seed.
    form.actions[0].seedIds.clear();
    EXPECT_TRUE(practiceNeedsDetails(form.actions[0], PracticeType::standard));
    // The result is the id of the card that lacks something, so a caller can lead the user to it.
    EXPECT_EQ(practiceMissingTarget(form, PracticeType::standard), form.actions[0].actionId);
}

// Two answers are checked for each edit. Not ready with nothing missing means there is no input
// yet; not ready with something missing means a card was begun but is incomplete.
TEST(PracticeComposerFormTest, ReadinessFollowsTheCardsThatHaveInput) {
    struct Case {
        const char* name;
        std::function<void(PracticeComposerForm&)> change;
        bool ready;
        // Compared only with whether practiceMissingTarget returns a value; which card it names is
        // not checked in this table.
        bool missingOnFirst;
    };
    const Case cases[] = {
        {"untouched", [](PracticeComposerForm&) {}, false, false},
        {"only a description needs a title", [](PracticeComposerForm& f) { f.actions[0].description = "x"; },
         false, true},
        {"a title with seed and polarity", [](PracticeComposerForm& f) { f.actions[0].title = "帮了人"; }, true,
         false},
        {"a blank title is no input", [](PracticeComposerForm& f) { f.actions[0].title = "   "; }, false, false},
        {"a partner name is input", [](PracticeComposerForm& f) { f.actions[0].seedPartner = "Li"; }, false,
         true},
        {"a picked image is input", [](PracticeComposerForm& f) { f.actions[0].pickedImages = {"/tmp/a.png"}; }, false,
         true},
        {"a type neither positive nor negative", [](PracticeComposerForm& f) {
             // The title is set first so that the type is the only thing wrong with the card.
             f.actions[0].title = "x";
             f.actions[0].type = "NEUTRAL";
         },
         false, true},
        {"a commitment alone", [](PracticeComposerForm& f) { f.commitments[0].content = "早睡"; }, true, false},
        {"a linked record alone",
         [](PracticeComposerForm& f) { practiceLinkRecord(f, "actions", Json{{"actionId", "old"}}); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingIds ids;
        // An empty opening still puts the fallback seed 1 on the cards, which is why a title alone
        // completes the first card in these rows.
        PracticeComposerForm form = practiceComposerStart({}, ids.maker());
        c.change(form);
        EXPECT_EQ(practiceComposerReady(form, PracticeType::standard, false), c.ready);
        EXPECT_EQ(practiceMissingTarget(form, PracticeType::standard).has_value(), c.missingOnFirst);
        // The last argument overrides the cards completely: even the rows with an incomplete card
        // are ready when it is true.
        EXPECT_TRUE(practiceComposerReady(form, PracticeType::standard, true)) << "a pending append is always ready";
    }
}

TEST(PracticeComposerFormTest, RemovingAnActionFreesItsCommitmentsAndGoalsReachEveryCard) {
    CountingIds ids;
    PracticeComposerForm form = practiceComposerStart({}, ids.maker());
    // Copied before the removal, because the card that holds this id is erased by the call.
    const QString negative = form.actions[1].actionId;
    practiceRemoveAction(form, negative);
    ASSERT_EQ(form.actions.size(), 1u);
    // The commitment itself stays in the form; only its link to the removed card is cleared, so no
    // commitment points at a card that is gone.
    EXPECT_FALSE(form.commitments[0].actionId.has_value());

    practiceAddAction(form, PracticeType::standard, QStringLiteral("NEGATIVE"), ids.maker());
    // Setting goals rewrites the cards that exist already, including the one just added, and keeps
    // the list in the form for cards added later.
    practiceSetGoals(form, {QStringLiteral("g1"), QStringLiteral("g2")});
    for (const PracticeComposerAction& action : form.actions) {
        EXPECT_EQ(action.goalIds, (QStringList{QStringLiteral("g1"), QStringLiteral("g2")}));
    }
    practiceAddAction(form, PracticeType::standard, QStringLiteral("POSITIVE"), ids.maker());
    EXPECT_EQ(form.actions.back().goalIds, form.goalIds) << "a new card takes the shared goals";
}

// The limit is silent: the 101st link is dropped without an error. It is counted for each kind
// apart, so a commitment can still be linked when the actions are full.
TEST(PracticeComposerFormTest, LinksStopAtOneHundredOfAKind) {
    CountingIds ids;
    PracticeComposerForm form = practiceComposerStart({}, ids.maker());
    for (int i = 0; i < 101; ++i) {
        practiceLinkRecord(form, "actions", Json{{"actionId", "a" + std::to_string(i)}});
    }
    practiceLinkRecord(form, "commitments", Json{{"commitmentId", "c"}});
    EXPECT_EQ(form.linkedActions.size(), 100u);
    EXPECT_EQ(form.linkedCommitments.size(), 1u);
    // A record with nothing but its id is enough to unlink it, so callers need not hold the full
    // document that was linked.
    practiceUnlinkRecord(form, Json{{"commitmentId", "c"}});
    EXPECT_TRUE(form.linkedCommitments.empty());
}

// Reopening merges two documents. The payload gives the editable cards, and the projection adds
// what the payload lacks: the local image paths of a1 and the full record of old-a, which the
// payload names only by id in actionIds.
TEST(PracticeComposerFormTest, AQueuedEntryComesBackAsItWasSaved) {
    const Json payload{{"entryId", "e-1"},
                       {"type", "STANDARD"},
                       {"createdAt", 5000},
                       {"note", "今天不错"},
                       {"seedId", 6},
                       {"actions", Json::array({Json{{"actionId", "a1"},
                                                     {"createdAt", 4000},
                                                     {"title", "让座"},
                                                     {"type", "POSITIVE"},
                                                     {"seedIds", {6}},
                                                     {"goalIds", {"g1"}},
                                                     {"imageNames", Json::array()}}})},
                       {"commitments", Json::array({Json{{"commitmentId", "c1"},
                                                         {"createdAt", 4000},
                                                         {"actionId", nullptr},
                                                         {"content", "早起"},
                                                         {"deadlineAt", 90000}}})},
                       {"actionIds", {"old-a"}},
                       {"commitmentIds", Json::array()}};
    // The projection lists a1 and old-a together. Only old-a may become a linked record; a1 is
    // matched to its card by actionId, or it would show up twice.
    const Json projection{{"entryId", "e-1"},
                          {"plannedSeedId", 3},
                          {"actions", Json::array({Json{{"actionId", "a1"}, {"localImagePaths", {"/img/1.jpg"}}},
                                                   Json{{"actionId", "old-a"}, {"title", "旧行为"}}})},
                          {"commitments", Json::array()}};
    PracticeComposerOpening opening;
    opening.local = queuedEntry(payload, projection);
    CountingIds ids;
    const PracticeComposerForm form = practiceComposerStart(opening, ids.maker());

    EXPECT_EQ(form.entryId, QStringLiteral("e-1"));
    EXPECT_EQ(form.seedId, 6) << "the payload's seed wins over the projection's planned seed";
    EXPECT_EQ(form.note, QStringLiteral("今天不错"));
    ASSERT_EQ(form.actions.size(), 1u);
    // The path exists only in the projection, so losing the match by actionId would lose the
    // picture that is still waiting on the device.
    EXPECT_EQ(form.actions[0].localImagePaths, QStringList{QStringLiteral("/img/1.jpg")});
    // The stored JSON stays with the card as its source, so fields the form does not edit, such as
    // this creation time, survive another save.
    EXPECT_EQ(form.actions[0].source["createdAt"], 4000);
    ASSERT_EQ(form.commitments.size(), 1u);
    EXPECT_EQ(form.commitments[0].deadlineAt, 90000);
    ASSERT_EQ(form.linkedActions.size(), 1u);
    EXPECT_EQ(form.linkedActions[0]["title"], "旧行为");
    // The shared goals are recovered from the cards, as neither document has a goal list of its
    // own at the top level.
    EXPECT_EQ(form.goalIds, QStringList{QStringLiteral("g1")});
    // New ids here would turn an edit of the queued entry into a second entry.
    EXPECT_EQ(ids.next, 0) << "no new ids for a queued entry";

    // The last argument is the time of this save. It differs from 5000 on purpose, to show that it
    // does not replace the creation time.
    const PracticeEntryContent content = practiceEntryContentOf(form, opening, 99999);
    EXPECT_EQ(content.createdAt, 5000) << "the queued entry keeps its creation time";
    EXPECT_EQ(content.commitments.size(), 1u);
}

// Opening with part of the data would let the next save overwrite the rest, so a list that cannot
// be read must throw rather than count as empty.
TEST(PracticeComposerFormTest, UnreadableRecordListsRefuseToOpen) {
    struct Case {
        const char* name;
        Json payload;
        Json projection;
        const char* message;
    };
    const Json fine{{"entryId", "e-1"}, {"createdAt", 1}};
    // The first two rows separate the two messages: "x" is no list at all, while [1] is a list
    // whose element is not an object. In the last two rows one projection list is absent.
    const Case cases[] = {
        {"payload actions not a list", Json{{"entryId", "e-1"}, {"actions", "x"}},
         Json{{"actions", Json::array()}, {"commitments", Json::array()}}, "缺少列表数据"},
        {"payload action not an object", Json{{"entryId", "e-1"}, {"actions", {1}}},
         Json{{"actions", Json::array()}, {"commitments", Json::array()}}, "缺少对象数据"},
        {"projection without actions", fine, Json{{"commitments", Json::array()}}, "缺少列表数据"},
        {"projection without commitments", fine, Json{{"actions", Json::array()}}, "缺少列表数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PracticeComposerOpening opening;
        opening.local = queuedEntry(c.payload, c.projection);
        CountingIds ids;
        try {
            practiceComposerStart(opening, ids.maker());
            ADD_FAILURE() << "opened";
        } catch (const DataFormatException& failure) {
            // The exact text is compared, so rewording a message means changing this table too.
            EXPECT_EQ(failure.message(), QString::fromUtf8(c.message));
        }
    }
    // An entry to append to is read more leniently than a queued one: a list of the wrong type
    // still throws, but an absent one is accepted, where an absent projection list above is
    // refused.
    PracticeComposerOpening append;
    append.appendTo = Json{{"entryId", "e"}, {"actions", "not a list"}};
    CountingIds ids;
    EXPECT_THROW(practiceComposerStart(append, ids.maker()), DataFormatException);
    append.appendTo = Json{{"entryId", "e"}};
    EXPECT_NO_THROW(practiceComposerStart(append, ids.maker())) << "a missing list counts as empty";
}

// The snapshot is a string compared for equality, so each thing a user can edit has to be part of
// it or a change would go unnoticed.
TEST(PracticeComposerFormTest, TheSnapshotChangesWithAnyEditAndOnlyThen) {
    CountingIds ids;
    const PracticeComposerForm start = practiceComposerStart({}, ids.maker());
    const QString initial = practiceContentSnapshot(start);
    // Each edit touches one thing. Spaces count even though a blank title is no input, and
    // swapping two cards changes nothing but their order.
    const std::function<void(PracticeComposerForm&)> edits[] = {
        [](PracticeComposerForm& f) { f.note = " "; },
        [](PracticeComposerForm& f) { f.actions[0].title = "x "; },
        [](PracticeComposerForm& f) { std::swap(f.actions[0], f.actions[1]); },
        [](PracticeComposerForm& f) { f.actions[1].actionRank = 2; },
        [](PracticeComposerForm& f) { f.commitments[0].minutes = 60; },
        [](PracticeComposerForm& f) { f.commitments[0].actionId.reset(); },
        [](PracticeComposerForm& f) { f.actions[0].pickedImages = {"/a.png"}; },
        [](PracticeComposerForm& f) { practiceLinkRecord(f, "commitments", Json{{"commitmentId", "c"}}); },
    };
    for (const auto& edit : edits) {
        // Each edit works on its own copy; edits piled up on one form could hide one that leaves
        // the snapshot unchanged.
        PracticeComposerForm form = start;
        edit(form);
        EXPECT_NE(practiceContentSnapshot(form), initial);
    }
    EXPECT_EQ(practiceContentSnapshot(start), initial);
}

TEST(PracticeComposerFormTest, OpeningTimeIsOpensAtElseAQuarterHourBeforeTheSchedule) {
    // A stored opensAt wins outright and is not compared with the schedule.
    EXPECT_EQ(practiceOpeningTime(PracticeOccurrence(Json{{"occurrenceId", "o"}, {"opensAt", 5}, {"scheduledAt", 9}})), 5);
    // A quarter of an hour is 900,000 ms, so 1,000,000 − 900,000 = 100,000.
    EXPECT_EQ(practiceOpeningTime(PracticeOccurrence(Json{{"occurrenceId", "o"}, {"scheduledAt", 1'000'000}})),
              100'000);
    // Without either time the schedule counts as 0, and the result is negative rather than an
    // error.
    EXPECT_EQ(practiceOpeningTime(PracticeOccurrence(Json{{"occurrenceId", "o"}})), -900'000);
}

}  // namespace
}  // namespace verdane::test
