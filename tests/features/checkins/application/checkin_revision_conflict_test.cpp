// A newer revision of the session on the service against the local answers:
// which reads are taken, when they replace the answers and when they raise the
// conflict, and whether a save's answer is the revision just sent.
#include "features/checkins/application/checkin_revision_conflict.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Two tables call the revision rules directly on editor states built by hand, with no controller
// or service involved. The first asks whether a session read from the service supersedes the local
// one and, if so, applies it and checks session, answers, conflict and form. The second passes the
// sessions before and after a save and asks whether the result counts as our own.
Json noteAnswers(const char* note) { return Json{{"note", note}}; }

// Builds a session whose revisions run from 1 to `revision`. Only the last carries `note` and the
// ones before it say "older", so revision 3 with "theirs" gives older, older, theirs. A rule that
// read the wrong revision would therefore produce an answer no case expects.
CheckinSession sessionOf(const char* id, qint64 version, qint64 revision, const char* status, const char* note) {
    Json revisions = Json::array();
    for (qint64 number = 1; number <= revision; ++number) {
        revisions.push_back(Json{{"revisionNo", number},
                                 {"answers", number == revision ? noteAnswers(note) : noteAnswers("older")},
                                 {"createdAt", number}});
    }
    return CheckinSession::fromJson(Json{{"sessionId", id},
                                         {"checkinId", 7},
                                         {"checkinName", "Daily"},
                                         {"version", version},
                                         {"status", status},
                                         {"revisions", revisions},
                                         {"currentRevision", revision},
                                         {"pendingAdviceRounds", 0},
                                         {"remainingAdviceRounds", 1},
                                         {"maxAdviceRounds", 2}});
}

TEST(CheckinRevisionConflict, ANewerReadReplacesSavedAnswersAndMeetsUnsavedOnesAsAConflict) {
    struct Case {
        const char* name;
        CheckinSession newer;
        const char* local;
        bool dirty;
        bool taken;
        bool conflict;
        const char* answersAfter;
        bool formRebuilt;
    };
    // Every row is measured against local session "s-1" at version 3, revision 2. A higher version
    // alone is not enough: version 4 with revision 1 is dropped. Version 4 with revision 2 is
    // taken but leaves the answers alone, and only revision 3 can replace them or raise a
    // conflict.
    const Case cases[] = {
        {"an older version is dropped", sessionOf("s-1", 2, 2, "DRAFT", "theirs"), "mine", true, false, false, "mine", false},
        {"an older revision is dropped", sessionOf("s-1", 4, 1, "DRAFT", "theirs"), "mine", true, false, false, "mine", false},
        {"another session is dropped", sessionOf("s-2", 9, 9, "DRAFT", "theirs"), "mine", true, false, false, "mine", false},
        {"the same revision only renews the session", sessionOf("s-1", 4, 2, "DRAFT", "theirs"), "mine", true, true, false, "mine", false},
        {"saved answers take the newer revision", sessionOf("s-1", 4, 3, "DRAFT", "theirs"), "mine", false, true, false, "theirs", true},
        {"unsaved answers of a draft meet it as a conflict", sessionOf("s-1", 4, 3, "DRAFT", "theirs"), "mine", true, true, true, "mine", false},
        {"a closed session raises no conflict", sessionOf("s-1", 4, 3, "FINALIZED", "theirs"), "mine", true, true, false, "mine", false},
        {"the same answers raise no conflict", sessionOf("s-1", 4, 3, "DRAFT", "mine"), "mine", true, true, false, "mine", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckinEditorState state;
        state.session = sessionOf("s-1", 3, 2, "DRAFT", "base");
        state.answers = noteAnswers(c.local);
        state.dirty = c.dirty;
        ASSERT_EQ(CheckinRevisionConflict::supersedes(state, c.newer), c.taken);
        if (!c.taken) {
            // A dropped read ends the case here, as `takeNewer` is applied only to a session that
            // `supersedes` has accepted.
            continue;
        }
        CheckinRevisionConflict::takeNewer(state, c.newer);
        EXPECT_EQ(state.session->version(), c.newer.version());
        EXPECT_EQ(state.session->status(), c.newer.status());
        EXPECT_EQ(state.conflict, c.conflict);
        EXPECT_EQ(state.answers, noteAnswers(c.answersAfter));
        // The generation starts at 0 and goes up only when the answers were replaced, so unsaved
        // text does not cost the user the form being edited.
        EXPECT_EQ(state.formGeneration, c.formRebuilt ? 1 : 0);
    }
}

TEST(CheckinRevisionConflict, ASaveIsOursUnlessAnotherWriteCameBetween) {
    struct Case {
        const char* name;
        std::optional<CheckinSession> before;
        CheckinSession after;
        bool ours;
    };
    // From version 3, revision 2, our own save gives 4 and 3. Getting 5 and 4 means another write
    // came between, and then the answers decide: "theirs" is not ours, while "sent" still is,
    // because what the service holds equals what was sent.
    const Case cases[] = {
        {"the first revision of a new session", std::nullopt, sessionOf("s-1", 1, 1, "DRAFT", "sent"), true},
        {"the next revision", sessionOf("s-1", 3, 2, "DRAFT", "base"), sessionOf("s-1", 4, 3, "DRAFT", "sent"), true},
        {"a revision from elsewhere came first", sessionOf("s-1", 3, 2, "DRAFT", "base"), sessionOf("s-1", 5, 4, "DRAFT", "theirs"), false},
        {"another write that ended with the same answers", sessionOf("s-1", 3, 2, "DRAFT", "base"), sessionOf("s-1", 5, 4, "DRAFT", "sent"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckinEditorState state;
        state.answers = noteAnswers("sent");
        state.dirty = true;
        EXPECT_EQ(CheckinRevisionConflict::settleSaved(state, c.before, c.after, noteAnswers("sent")), c.ours);
        // Both flags follow from the same verdict. Our own save clears `dirty`, and a foreign one
        // leaves it set and raises the conflict.
        EXPECT_EQ(state.dirty, !c.ours);
        EXPECT_EQ(state.conflict, !c.ours);
    }
}

}  // namespace
}  // namespace verdane
