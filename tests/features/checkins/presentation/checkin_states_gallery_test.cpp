// Pictures of the check-in editor and record page in the states a reviewer
// must see, in the light, dark and liquid-glass presets: answers with a
// missing required answer, a submit under way, an unconfirmed submit kept in
// the journal, a revision from elsewhere, an exhausted quota, advice being
// written, and records whose feedback is being generated or is done (with
// the error report dialog over it).
#include "core/platform/owned_tasks.h"
#include "features/checkins/application/checkin_editor_controller.h"
#include "features/checkins/application/checkin_session_providers.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "features/checkins/presentation/pages/checkin_editor_page.h"
#include "features/checkins/presentation/pages/tavix_checkin_record_page.h"
#include "features/checkins/presentation/pages/tavix_checkins_page.h"
#include "tests/features/checkins/presentation/checkin_app_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace verdane::test {
namespace {

// Brings the check-in pages into one state after another and takes a picture of each. A step
// prepares the service with state or a scripted answer, opens the page, acts on it and, in most
// cases, waits for the widget that marks the state before calling shot(). The single test at the
// end runs the seven steps under three presets, starting the app over each time, so a step can
// rely on nothing left by another. That makes ten pictures per preset, thirty in all.
Json dailyAnswers(const char* note) { return Json{{"mood", "good"}, {"note", note}}; }

Json recordWithFeedback(const char* status) {
    Json feedback{{"feedbackId", "f-1"}, {"status", status}, {"chargedAmount", "0.00"}};
    // The status is a plain char pointer, so it is wrapped to compare the text and not the
    // address. Only finished feedback has content; a pending one goes without the key.
    if (QLatin1String(status) == QLatin1String("SUCCEEDED")) {
        feedback["content"] = "**Well kept.** Name one small goal for tomorrow and note how it felt afterwards.";
    }
    return Json{{"recordId", "r-1"},
                {"checkinId", 1},
                {"checkinName", "Daily reflection"},
                {"answers", dailyAnswers("A calm day with a long walk.")},
                {"formSnapshot",
                 {{"schemaVersion", 1},
                  {"fields", Json::array({Json{{"fieldKey", "mood"}, {"label", "Mood"}, {"type", "SHORT_TEXT"}},
                                          Json{{"fieldKey", "note"}, {"label", "Note"}, {"type", "LONG_TEXT"}}})}}},
                {"periodKey", "D:2026-01-01"},
                {"periodSequence", 1},
                {"status", "ACTIVE"},
                {"submittedAt", 1767225600000},
                {"feedback", feedback}};
}

// The members are public because the test's table takes pointers to them through this class's
// name, which C++ does not allow for protected members from the derived class that TEST_F creates.
class CheckinStatesGalleryTest : public CheckinAppFixture {
public:
    // Ends each picture's name with the preset, so "editor-quota" becomes "editor-quota-dark". The
    // preset loop sets it before the steps run.
    QString tail;
    // Owns the submit that submitting() leaves running while its picture is taken.
    OwnedTasks tasks_;

    CheckinEditorPage* editor(qint64 checkinId) {
        CheckinEditorPage* page = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/%1").arg(checkinId));
        // Waits until loading is over and the form exists, since the steps type into it at once. A
        // null page fails the expectation without being followed, and callers assert the result.
        EXPECT_TRUE(page && spinUntil([&] { return !page->controller()->state().loading && page->form(); }));
        return page;
    }
    void shot(const char* name) { picture(QString::fromLatin1(name) + tail); }
    // Reads the controller afresh on each call, so a spinUntil() condition sees the current state.
    const CheckinEditorState& state(CheckinEditorPage* page) { return page->controller()->state(); }
    // Types the note as a person would, through the form.
    void writeNote(CheckinEditorPage* page, const char* text) {
        auto* note = shownChild<QPlainTextEdit>(page, QStringLiteral("tavix-form-input-note"));
        ASSERT_TRUE(note);
        // setPlainText() replaces the whole text, so a note from a loaded draft is overwritten,
        // not extended.
        note->setPlainText(QString::fromUtf8(text));
        ASSERT_TRUE(viewsSettled());
    }
    // The open draft of check-in 1 on the service, as another device left it.
    CheckinSession draftElsewhere(const char* note) {
        // The draft is made through the repository and not through the editor. Call this before
        // editor(), so that the page finds the draft when it loads.
        return await(container().read(checkinSessionRepositoryProvider)->create(1, 1, dailyAnswers(note)));
    }

    void answersWithAnError() {
        CheckinEditorPage* page = editor(1);
        ASSERT_TRUE(page);
        // Only the note is filled in. The mood stays empty, and pressing the review button brings
        // out the error for it.
        writeNote(page, "Forgot to pick a mood.");
        auto* review = shownChild<QPushButton>(page, QStringLiteral("tavix-form-readiness-review"));
        ASSERT_TRUE(review);
        QTest::mouseClick(review, Qt::LeftButton);
        shot("editor-invalid");
    }
    void submitting() {
        const CheckinSession session = draftElsewhere("Walked in the park.");
        // The path contains the session's id, so the draft has to exist before the answer can be
        // scripted. The delay of 1500 ms keeps the submit under way long enough for the picture.
        service().script({.method = "POST",
                          .path = QStringLiteral("/api/checkins/sessions/") + session.id() + "/finalize",
                          .times = 1,
                          .delayMs = 1500});
        CheckinEditorPage* page = editor(1);
        ASSERT_TRUE(page);
        // Started but not awaited: waiting for the result here would let the busy state pass
        // before the picture.
        tasks_.start(page->controller()->finalize());
        ASSERT_TRUE(spinUntil([&] { return state(page).busy; }));
        shot("editor-submitting");
        // The limit of 10000 ms leaves ample room for the delayed answer. The step waits for the
        // end so that no submit is still running when the next one starts over.
        ASSERT_TRUE(spinUntil([&] { return !state(page).busy; }, 10000));
    }
    void journaled() {
        const CheckinSession session = draftElsewhere("Walked in the park.");
        // The connection drops before a single byte of the answer, so the editor cannot know
        // whether the submit was taken. It keeps the submit and shows the recovery notice.
        service().script({.method = "POST",
                          .path = QStringLiteral("/api/checkins/sessions/") + session.id() + "/finalize",
                          .dropAfterBytes = 0});
        CheckinEditorPage* page = editor(1);
        ASSERT_TRUE(page);
        auto finishing = startTask(page->controller()->finalize());
        finish(finishing);
        ASSERT_TRUE(shownChild(page, QStringLiteral("checkin-recovery-notice")));
        shot("editor-journaled");
    }
    void conflict() {
        const CheckinSession session = draftElsewhere("one");
        // The editor is opened before the answer with the newer revisions is scripted, so it still
        // works from the draft's first revision.
        CheckinEditorPage* page = editor(1);
        ASSERT_TRUE(page);
        // An unsaved change makes finalize() store a revision first, and that request is the one
        // scripted below.
        writeNote(page, "Mine, written here.");
        // Works on a copy of the session. version, currentRevision and the last entry of revisions
        // all have to say 3 for the answer to be consistent.
        Json elsewhere = session.json();
        // Two revisions from the phone came before this one.
        elsewhere["version"] = 3;
        elsewhere["currentRevision"] = 3;
        elsewhere["revisions"].push_back(Json{{"revisionNo", 2}, {"answers", dailyAnswers("Theirs, first.")}, {"createdAt", 2}});
        elsewhere["revisions"].push_back(Json{{"revisionNo", 3}, {"answers", dailyAnswers("Theirs, from the phone.")}, {"createdAt", 3}});
        service().script({.method = "POST",
                          .path = QStringLiteral("/api/checkins/sessions/") + session.id() + "/revisions",
                          .times = 1,
                          .envelope = Envelope{.data = elsewhere}});
        // The save is answered without an error, but with revision 3 and someone else's note. The
        // editor has to notice that this is not what it wrote and show the conflict.
        auto finishing = startTask(page->controller()->finalize());
        finish(finishing);
        ASSERT_TRUE(shownChild(page, QStringLiteral("checkin-conflict")));
        shot("editor-conflict");
    }
    void quota() {
        // The list is shown while check-in 1 can still be submitted; the quota is used up only
        // afterwards, before the editor opens.
        TavixCheckinsPage* list = go<TavixCheckinsPage>(QStringLiteral("/practice/checkins"));
        ASSERT_TRUE(list && shownChild(list, QStringLiteral("checkin-card")));
        Json checkins = service().state("tavix_checkins");
        // The loop edits a local copy by reference. Nothing changes on the service until
        // setState() below writes it back.
        for (Json& each : checkins["u1"]) {
            if (each["checkinId"] == 1) {
                // The counts and the blocked code are set together, 3 used and 0 remaining, so
                // they agree with each other.
                each["currentPeriodUsed"] = 3;
                each["currentPeriodRemaining"] = 0;
                each["submissionBlockedCode"] = "TAVIX_CHECKIN_FREQUENCY_LIMIT";
            }
        }
        service().setState("tavix_checkins", checkins);
        CheckinEditorPage* page = editor(1);
        ASSERT_TRUE(page);
        ASSERT_TRUE(shownChild(page, QStringLiteral("checkin-quota-notice")));
        shot("editor-quota");
    }
    void advicePending() {
        CheckinEditorPage* page = editor(3);
        ASSERT_TRUE(page);
        auto* good = shownChild<QPushButton>(page, QStringLiteral("tavix-choice-good"));
        ASSERT_TRUE(good);
        QTest::mouseClick(good, Qt::LeftButton);
        writeNote(page, "A first paragraph about the morning light.");
        // The request stops at its confirmation dialog, so it is started here and finished only
        // after the accept button is clicked. Awaiting it earlier would wait for an answer that
        // never comes.
        auto asking = startTask(page->controller()->requestAdvice());
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        auto* accept = shownRoute()->findChild<QPushButton*>(QStringLiteral("checkin-confirm-accept"));
        ASSERT_TRUE(accept);
        shot("editor-advice-confirm");
        QTest::mouseClick(accept, Qt::LeftButton);
        finish(asking);
        ASSERT_TRUE(shownChild(page, QStringLiteral("checkin-advice-card")));
        shot("editor-advice-pending");
    }
    void records() {
        service().setState("tavix_checkin_records", Json{{"u1", Json::array({recordWithFeedback("PENDING")})}});
        auto* record = go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/r-1"));
        ASSERT_TRUE(record);
        ASSERT_TRUE(shownChild(record, QStringLiteral("checkin-feedback-card")));
        shot("record-running");
        service().setState("tavix_checkin_records", Json{{"u1", Json::array({recordWithFeedback("SUCCEEDED")})}});
        // Reads the record again at once, so the picture of finished feedback does not depend on
        // the page's next poll.
        await(record->reload());
        ASSERT_TRUE(shownChild<QPushButton>(record, QStringLiteral("checkin-feedback-report")));
        shot("record-succeeded");
        // Found again: the page draws its cards anew whenever a read it shows moves on.
        auto* report = shownChild<QPushButton>(record, QStringLiteral("checkin-feedback-report"));
        ASSERT_TRUE(report);
        QTest::mouseClick(report, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return shownRoute() && shownRoute()->findChild<QPlainTextEdit*>(QStringLiteral("tavix-feedback-field")); }));
        auto* field = shownRoute()->findChild<QPlainTextEdit*>(QStringLiteral("tavix-feedback-field"));
        QTest::keyClicks(field, QStringLiteral("The advice says I walked, but I wrote that I read."));
        shot("report-dialog");
        auto* cancel = shownRoute()->findChild<QPushButton*>(QStringLiteral("tavix-feedback-cancel"));
        ASSERT_TRUE(cancel);
        // The dialog is closed again, so the step ends without an open route.
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    }
};

TEST_F(CheckinStatesGalleryTest, EditorAndRecordStatesLightDarkAndGlass) {
    const std::pair<AppThemePreset, const char*> presets[] = {{AppThemePreset::classicLight, "light"},
                                                              {AppThemePreset::classicDark, "dark"},
                                                              {AppThemePreset::liquidGlassLight, "glass"}};
    // Pairs a name for failure messages with the step to run. The name is not part of the
    // picture's file name; shot() gives that.
    const std::pair<const char*, void (CheckinStatesGalleryTest::*)()> states[] = {
        {"answers with an error", &CheckinStatesGalleryTest::answersWithAnError},
        {"submitting", &CheckinStatesGalleryTest::submitting},
        {"journaled", &CheckinStatesGalleryTest::journaled},
        {"conflict", &CheckinStatesGalleryTest::conflict},
        {"quota", &CheckinStatesGalleryTest::quota},
        {"advice pending", &CheckinStatesGalleryTest::advicePending},
        {"records", &CheckinStatesGalleryTest::records},
    };
    for (const auto& [preset, suffix] : presets) {
        tail = QStringLiteral("-") + QLatin1String(suffix);
        for (const auto& [name, step] : states) {
            SCOPED_TRACE(std::string(suffix) + ": " + name);
            // Each step changes the service's state or scripts its answers, so the app starts over
            // before every one, and show() then applies the preset to the new window.
            startOver();
            show(preset);
            (this->*step)();
            // A failed ASSERT returns only from the step itself. Without this check the loop would
            // go on to the next states after a broken one.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

}  // namespace
}  // namespace verdane::test
