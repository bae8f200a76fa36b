// The practice entry composer on the Parts' edge cases: when it opens, what a
// new, a queued and an appended entry start with, the field errors of an
// incomplete save, what a save queues, the refusals, the pending append and
// its retry, and the discard question.
#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/personal/presentation/widgets/seed_partner_picker.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_action_card_body.h"
#include "features/practice/presentation/widgets/practice_commitment_card_body.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_composer_texts.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace verdane::test {
namespace practice_composer_test {
namespace {

// Milliseconds, like kNow and the occurrence times built from it: 5 * kMinute is 300'000.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kDay = 86'400'000;

// Shared ground of the composer tests. The usual path is open(), typing into the cards, save(),
// then waitClosed() where the save should succeed; after that result_ holds the entry id and
// queued() what was stored. closed_ and result_ belong to the composer opened last, so a test that
// opens several must copy what it still needs before the next open().
class PracticeEntryComposerTest : public PracticeViewsTest {
protected:
    // Opens the composer over the window; `result` holds what it closed with.
    PracticeEntryComposer* open(PracticeComposerOpening opening) {
        // A test that wants its own theme or size calls window() first; that window is kept here.
        if (!window_) {
            window();
        }
        // Cleared for each opening, since several tests open one composer after another. A closed_
        // left true would let waitClosed() return at once, with the id of the composer before.
        closed_ = false;
        result_.reset();
        showPracticeEntryComposer(window_.get(), container(), std::move(opening), openPracticeLearning)
            .then([this](std::optional<QString> entryId) {
                // Set before closed_, so whoever waits for closed_ finds the answer in place. It
                // is empty after a cancel.
                result_ = std::move(entryId);
                closed_ = true;
            });
        // Null when no composer dialog turns up. An occurrence that isn't open yet shows a
        // different dialog, so the test of that case calls showPracticeEntryComposer itself.
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-composer-dialog"));
        if (!route) {
            return nullptr;
        }
        runPendingEvents();
        return qobject_cast<PracticeEntryComposer*>(route->page());
    }
    static PracticeComposerOpening standardAlone() { return {}; }
    static PracticeOccurrence occurrence(Json json) { return PracticeOccurrence(std::move(json)); }

    // Replaces the whole text; setPlainText emits textChanged as typing does, which is how the
    // form learns of it. A failed ASSERT leaves this helper but not the test that called it.
    void type(QPlainTextEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(text);
    }
    // Ids are read from the form state because cards, sections and many object names are keyed by
    // them. In an untouched standard entry index 0 is the positive card and index 1 the negative
    // one.
    QString actionId(PracticeEntryComposer* composer, int index) const {
        return composer->controller().state().form.actions.at(index).actionId;
    }
    QString commitmentId(PracticeEntryComposer* composer, int index) const {
        return composer->controller().state().form.commitments.at(index).commitmentId;
    }
    // Comes back for both outcomes: a refused save leaves the composer open with its errors, an
    // accepted one goes on to close it, so the test follows with waitClosed(). A timeout isn't
    // reported here and shows in the test's next check.
    void save(PracticeEntryComposer* composer) {
        composer->saveButton()->click();
        spinUntil([composer] { return !composer->controller().state().saving; }, 8000);
        runPendingEvents();
    }
    // False when the dialog is still open after 8 seconds. Callers assert it before they read
    // result_, which is also empty while the composer is open.
    bool waitClosed() { return spinUntil([this] { return closed_; }, 8000); }
    std::vector<OfflineOperation> queued() { return await(queue().list()); }
    // A synced entry of u1 on the service.
    Json servedEntry(const char* id, qint64 version = 1) {
        // The version matters to appends: it goes out as their If-Match header. Seed 2 differs
        // from the 1 a new entry gets, so a form that shows 2 took it from this entry.
        Json entry{{"entryId", id},        {"type", "STANDARD"},          {"status", "ACTIVE"},
                   {"createdAt", kNow - kDay}, {"version", version},      {"seedId", 2},
                   {"actions", Json::array()}, {"commitments", Json::array()}};
        // The inner pair makes an object keyed by the entry id, the shape
        // servedPractice()["entries"][id] is read in later. The same entry is returned for use as
        // appendTo, so form and service start out equal.
        servePractice(Json{{"entries", {{id, entry}}}});
        return entry;
    }

    bool closed_ = false;
    // Empty both before closing and after a cancel; closed_ tells the two apart.
    std::optional<QString> result_;
};

TEST_F(PracticeEntryComposerTest, ANewEntryOpensOnlyOnceItsOccurrenceIsOpen) {
    struct Case {
        const char* name;
        Json occurrence;
        bool opens;
        // The opening time the notice must name, compared only where opens is false; the open
        // cases leave it 0.
        qint64 shownTime;
    };
    // With a schedule and no opensAt, the form opens 15 minutes ahead. Scheduled in 20 minutes, it
    // opens in 20 - 15 = 5, the time the notice shows; scheduled in 10, it opened 5 minutes ago.
    // With neither time there is nothing to wait for.
    const Case cases[] = {
        {"opensAt in the future", Json{{"occurrenceId", "o1"}, {"opensAt", kNow + 5 * kMinute}}, false,
         kNow + 5 * kMinute},
        {"20 minutes before the schedule", Json{{"occurrenceId", "o1"}, {"scheduledAt", kNow + 20 * kMinute}}, false,
         kNow + 5 * kMinute},
        {"10 minutes before the schedule", Json{{"occurrenceId", "o1"}, {"scheduledAt", kNow + 10 * kMinute}}, true, 0},
        {"neither time", Json{{"occurrenceId", "o1"}}, true, 0},
    };
    window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PracticeComposerOpening opening;
        opening.occurrence = occurrence(c.occurrence);
        bool done = false;
        // Starts with a value, so the check for an empty answer proves that the callback delivered
        // one.
        std::optional<QString> answer = QStringLiteral("unset");
        showPracticeEntryComposer(window_.get(), container(), opening, openPracticeLearning)
            .then([&](std::optional<QString> entryId) {
                answer = entryId;
                done = true;
            });
        // Waits for whichever dialog comes, composer or notice; the branches below then check that
        // it is the right one.
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        if (c.opens) {
            ASSERT_NE(shownRoute()->findChild<PracticeEntryComposer*>(), nullptr);
            // Nothing was typed, so cancel closes without the discard question and done follows
            // directly.
            click(shownRoute()->findChild<QPushButton*>(QStringLiteral("practice-composer-cancel")));
        } else {
            EXPECT_EQ(shownRoute()->findChild<PracticeEntryComposer*>(), nullptr);
            const auto* text = shownRoute()->findChild<QLabel*>(QStringLiteral("practice-not-open-text"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), practiceOpensAtText(window_.get(), c.shownTime));
            EXPECT_TRUE(text->text().endsWith(QStringLiteral(" 开放填写")));
            click(shownRoute()->findChild<QPushButton*>(QStringLiteral("practice-not-open-confirm")));
        }
        ASSERT_TRUE(spinUntil([&] { return done; }));
        EXPECT_FALSE(answer.has_value());
        // The old dialog has to be gone before the next case, or shownRoute() would hand that case
        // the wrong one.
        spinUntil([] { return shownRoute() == nullptr; });
    }
}

TEST_F(PracticeEntryComposerTest, TheFormTakesTheDialogsFullWidthWithinItsInset) {
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        // Made before open(), which would otherwise build a window of the default size.
        window(AppThemePreset::classicLight, size);
        PracticeEntryComposer* composer = open(standardAlone());
        ASSERT_NE(composer, nullptr);
        auto* panel = composer->findChild<QWidget*>(QStringLiteral("app-adaptive-dialog-column"));
        ASSERT_NE(panel, nullptr);
        // 48 is the inset of both sides together. At 1280 the cap of 620 wins over 1232; at 420
        // the panel gets 420 - 48 = 372.
        const int expected = std::min(620, size.width() - 48);
        EXPECT_EQ(panel->width(), expected) << size.width();
        // The right edge in window coordinates: a panel of the correct width could still be pushed
        // out of the window.
        EXPECT_LE(panel->mapTo(window_.get(), QPoint(panel->width(), 0)).x(), size.width()) << size.width();
        composer->hide();
        // Each size gets a window of its own, and the old one's pending events run before the next
        // is built.
        window_.reset();
        runPendingEvents();
    }
}

TEST_F(PracticeEntryComposerTest, AnUntouchedEntryShowsEveryMissingFieldAndTheSharedErrorOnlyWhenNoCardIsLeft) {
    PracticeEntryComposer* composer = open(standardAlone());
    ASSERT_NE(composer, nullptr);
    const QString positive = actionId(composer, 0), negative = actionId(composer, 1);
    const QString commitment = commitmentId(composer, 0);
    EXPECT_TRUE(composer->section(positive)->expanded());
    EXPECT_FALSE(composer->section(negative)->expanded());
    EXPECT_FALSE(composer->saveButton()->ready());

    // The button isn't ready but still takes the click; that click is what brings up the field
    // errors, and nothing reaches the queue.
    save(composer);
    EXPECT_EQ(queued().size(), 0u);
    const QString titleError = appInlineText(composer, "请输入行为内容", "請輸入行為內容", "Please enter action content");
    EXPECT_EQ(composer->actionBody(positive)->errorTexts(), QStringList{titleError});
    EXPECT_EQ(composer->actionBody(negative)->errorTexts(), QStringList{titleError});
    EXPECT_EQ(composer->commitmentBody(commitment)->errorText(),
              appInlineText(composer, "请输入承诺内容", "請輸入承諾內容", "Enter commitment content"));
    // The widget exists while hidden, so the test looks at its visibility and not at whether it is
    // found.
    const auto* shared = composer->findChild<QWidget*>(QStringLiteral("practice-composer-entries-error"));
    EXPECT_FALSE(shared->isVisible());

    click(composer->section(positive)->removeButton());
    click(composer->section(negative)->removeButton());
    runPendingEvents();
    EXPECT_FALSE(shared->isVisible()) << "a card is left";
    // With the last card gone there is no field left to carry an error, so the shared one appears.
    // No second save is needed: the form reconsiders its errors as cards are removed.
    click(composer->section(commitment)->removeButton());
    runPendingEvents();
    EXPECT_TRUE(shared->isVisible());
}

TEST_F(PracticeEntryComposerTest, TypingOnlyADescriptionAsksForATitleAndTheOtherCardStaysIgnored) {
    PracticeEntryComposer* composer = open(standardAlone());
    const QString positive = actionId(composer, 0), negative = actionId(composer, 1);
    // One description is enough to make the entry count as filled. From then on the cards without
    // input are skipped instead of reported, and the negative card alone owes a title.
    type(composer->actionBody(negative)->descriptionEdit(), QStringLiteral("忍不住发了脾气"));
    save(composer);
    // The positive card is the one expanded at the start, so the failed save has moved the
    // expansion to where the error is.
    EXPECT_EQ(composer->controller().state().expandedId, negative) << "the incomplete card opens";
    EXPECT_EQ(composer->actionBody(negative)->errorTexts().size(), 1);
    EXPECT_TRUE(composer->actionBody(positive)->errorTexts().isEmpty()) << "an untouched card is ignored";
    EXPECT_FALSE(composer->commitmentBody(commitmentId(composer, 0))->errorText()) << "the entry has input";
    // The error goes and the button turns ready on the edit itself, without another save.
    type(composer->actionBody(negative)->titleEdit(), QStringLiteral("发脾气"));
    runPendingEvents();
    EXPECT_TRUE(composer->saveButton()->ready());
    EXPECT_TRUE(composer->actionBody(negative)->errorTexts().isEmpty());
}

TEST_F(PracticeEntryComposerTest, SavingANewEntryQueuesOnlyTheFilledCards) {
    PracticeEntryComposer* composer = open(standardAlone());
    const QString positive = actionId(composer, 0);
    // The blanks around each text show which fields are trimmed: title and commitment content are,
    // description and note are stored as typed.
    type(composer->actionBody(positive)->titleEdit(), QStringLiteral("  帮邻居提了菜  "));
    type(composer->actionBody(positive)->descriptionEdit(), QStringLiteral(" 在楼下 "));
    composer->commitmentBody(commitmentId(composer, 0))->contentEdit()->setText(QStringLiteral(" 明天早起 "));
    type(composer->noteField()->plainTextEdit(), QStringLiteral(" 备注 "));
    save(composer);
    ASSERT_TRUE(waitClosed());
    // Asserted before the dereferences below; a cancelled composer would have closed with an empty
    // result.
    ASSERT_TRUE(result_);

    const std::vector<OfflineOperation> operations = queued();
    ASSERT_EQ(operations.size(), 1u);
    const OfflineOperation& operation = operations.front();
    EXPECT_EQ(operation.recordId, *result_);
    EXPECT_EQ(operation.entityType, OfflineEntityType::practiceEntry);
    const Json payload = operation.payload();
    EXPECT_EQ(payload["createdAt"], kNow);
    EXPECT_EQ(payload["seedId"], 1);
    EXPECT_EQ(payload["note"], " 备注 ") << "the note as typed";
    EXPECT_FALSE(payload.contains("planId"));
    EXPECT_FALSE(payload.contains("occurrenceId"));
    ASSERT_EQ(payload["actions"].size(), 1u);
    EXPECT_EQ(payload["actions"][0]["title"], "帮邻居提了菜");
    EXPECT_EQ(payload["actions"][0]["description"], " 在楼下 ");
    EXPECT_EQ(payload["actions"][0]["createdAt"], kNow);
    // The action carries the entry's seed, here the default 1, as a list.
    EXPECT_EQ(payload["actions"][0]["seedIds"], Json::array({1}));
    ASSERT_EQ(payload["commitments"].size(), 1u);
    EXPECT_EQ(payload["commitments"][0]["content"], "明天早起");
    // A new commitment is linked to the negative card. That card has no input and isn't saved, so
    // the link is dropped rather than left pointing at an action the payload lacks.
    EXPECT_TRUE(payload["commitments"][0]["actionId"].is_null()) << "its card was left empty";
    // The preset duration is 1440 minutes, counted from the time of saving: 1440 * 60'000 =
    // 86'400'000, which is kDay.
    EXPECT_EQ(payload["commitments"][0]["deadlineAt"], kNow + kDay);
    // These lists are for existing records linked to the entry. Cards written in the form travel
    // under actions and commitments instead.
    EXPECT_EQ(payload["actionIds"], Json::array());
    EXPECT_EQ(payload["commitmentIds"], Json::array());
    // The projection is the entry as the app shows it before any sync, hence the status and the
    // back reference to the entry id that the payload checks above don't cover.
    const Json projection = operation.projection();
    EXPECT_EQ(projection["status"], "ACTIVE");
    EXPECT_EQ(projection["actions"][0]["practiceEntryId"], json::toStd(*result_));
}

TEST_F(PracticeEntryComposerTest, APartnerChosenAboveThePartnerFieldIsSavedWithItsPermission) {
    PracticeEntryComposer* composer = open(standardAlone());
    const QString positive = actionId(composer, 0);
    PracticeActionCardBody* body = composer->actionBody(positive);
    auto* picker = body->findChild<SeedPartnerPicker*>(QStringLiteral("practice-action-partner-picker-") + positive);
    ASSERT_NE(picker, nullptr) << "the picker stands above the partner field";
    // The choice arrives as JSON text. userId, username and defaultSendPermission end up as
    // seedPartnerUserId, seedPartner and seedPartnerPermission of the saved action.
    picker->choose(QStringLiteral(R"({"userId":"u2","username":"Bob","defaultSendPermission":"SHARE"})"));
    runPendingEvents();
    EXPECT_EQ(body->partnerEdit()->text(), QStringLiteral("Bob"));
    // The name now belongs to the chosen user; editing it by hand would part it from the stored
    // user id.
    EXPECT_TRUE(body->partnerEdit()->isReadOnly());
    type(body->titleEdit(), QStringLiteral("帮邻居提了菜"));
    save(composer);
    ASSERT_TRUE(waitClosed());
    const std::vector<OfflineOperation> operations = queued();
    ASSERT_EQ(operations.size(), 1u);
    const Json action = operations.front().payload()["actions"][0];
    EXPECT_EQ(action["seedPartnerUserId"], "u2") << json::dump(action).toStdString();
    EXPECT_EQ(action["seedPartner"], "Bob");
    EXPECT_EQ(action["seedPartnerPermission"], "SHARE");
}

TEST_F(PracticeEntryComposerTest, OriginAndDuplicateRulesRefuseTheSave) {
    {
        PracticeComposerOpening custom;
        // A custom entry with neither plan nor occurrence has no arrangement to start from, so the
        // save is refused although a title is filled in.
        custom.type = PracticeType::custom;
        PracticeEntryComposer* composer = open(custom);
        type(composer->actionBody(actionId(composer, 0))->titleEdit(), QStringLiteral("读书"));
        save(composer);
        EXPECT_EQ(composer->errorText(), appFeatureText(composer, QStringLiteral("请从自定义计划的具体安排开始填写")));
        EXPECT_TRUE(queued().empty());
        click(composer->cancelButton());
        // The typed title makes cancel ask first. The question must be confirmed and the composer
        // closed before the next open() looks for a dialog of the same name.
        click(waitForRoute(QStringLiteral("practice-discard-confirm"))->findChild<QPushButton*>(QStringLiteral("practice-discard-confirm")));
        ASSERT_TRUE(waitClosed());
    }
    const PracticePlan plan(Json{{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}});
    PracticeComposerOpening forOccurrence;
    forOccurrence.plan = plan;
    // Seed 3 comes from the occurrence and replaces the default, as the form state shows below.
    forOccurrence.occurrence = occurrence(Json{{"occurrenceId", "o1"}, {"planId", "p1"}, {"seedId", 3}});
    PracticeEntryComposer* first = open(forOccurrence);
    EXPECT_EQ(first->controller().state().form.seedId, 3);
    type(first->actionBody(actionId(first, 0))->titleEdit(), QStringLiteral("第一次"));
    save(first);
    ASSERT_TRUE(waitClosed());
    // Copied because the next open() resets result_.
    const QString firstId = *result_;

    // Same occurrence o1, whose entry is still in the queue. The form opens normally; the clash is
    // found on saving, and the queue stays at one operation.
    PracticeEntryComposer* second = open(forOccurrence);
    type(second->actionBody(actionId(second, 0))->titleEdit(), QStringLiteral("第二次"));
    save(second);
    EXPECT_EQ(second->errorText(),
              appFeatureText(second, QStringLiteral("这次安排已有本地记录，请继续编辑原记录")));
    EXPECT_EQ(queued().size(), 1u);
    click(second->cancelButton());
    click(waitForRoute(QStringLiteral("practice-discard-confirm"))->findChild<QPushButton*>(QStringLiteral("practice-discard-confirm")));
    ASSERT_TRUE(waitClosed());

    // Editing the queued entry itself is no duplicate.
    PracticeComposerOpening edit;
    edit.local = *await(queue().get(firstId));
    PracticeEntryComposer* editing = open(edit);
    type(editing->noteField()->plainTextEdit(), QStringLiteral("补充"));
    save(editing);
    ASSERT_TRUE(waitClosed());
    // The same id comes back: the queued record was rewritten in place, not joined by a second one
    // for o1.
    EXPECT_EQ(result_, firstId);
    EXPECT_EQ(await(queue().get(firstId))->payload()["note"], "补充");
}

TEST_F(PracticeEntryComposerTest, EditingAQueuedEntryKeepsItsTimesAndIsRefusedOnceItWasSent) {
    PracticeEntryComposer* composer = open(standardAlone());
    type(composer->actionBody(actionId(composer, 0))->titleEdit(), QStringLiteral("早起"));
    composer->commitmentBody(commitmentId(composer, 0))->contentEdit()->setText(QStringLiteral("继续早起"));
    save(composer);
    ASSERT_TRUE(waitClosed());
    const QString entryId = *result_;
    const Json saved = await(queue().get(entryId))->payload();

    // Moves the clock two hours on, so times computed afresh would show. A new deadline would lie
    // 7'200'000 ms after the saved one.
    now += 2 * 3'600'000;
    PracticeComposerOpening edit;
    edit.local = *await(queue().get(entryId));
    PracticeEntryComposer* editing = open(edit);
    const QString action = actionId(editing, 0);
    EXPECT_EQ(editing->actionBody(action)->titleEdit()->toPlainText(), QStringLiteral("早起"));
    const QString commitment = commitmentId(editing, 0);
    ASSERT_NE(editing->findChild<QWidget*>(QStringLiteral("practice-commitment-deadline")), nullptr)
        << "a kept deadline shows instead of the durations";
    // Unchanged, it closes without asking.
    click(editing->cancelButton());
    // Would time out if the discard question came up; opening a queued entry must not count as a
    // change.
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(result_);

    editing = open(edit);
    // The action id was read from the previous composer and still fits, since a reopened entry
    // keeps the ids of its cards.
    type(editing->actionBody(action)->titleEdit(), QStringLiteral("早起跑步"));
    save(editing);
    ASSERT_TRUE(waitClosed());
    const Json revised = await(queue().get(entryId))->payload();
    EXPECT_EQ(revised["createdAt"], saved["createdAt"]);
    EXPECT_EQ(revised["actions"][0]["createdAt"], saved["actions"][0]["createdAt"]);
    EXPECT_EQ(revised["actions"][0]["title"], "早起跑步");
    EXPECT_EQ(revised["commitments"][0]["deadlineAt"], saved["commitments"][0]["deadlineAt"]);

    // Sent meanwhile: the save is refused and the queue keeps what was sent.
    edit.local = *await(queue().get(entryId));
    editing = open(edit);
    // Frozen after the form opened and before it saves, the order in which a sync overtakes an
    // open editor. Freezing earlier would test the opening instead.
    await(queue().freeze({entryId}));
    type(editing->actionBody(action)->titleEdit(), QStringLiteral("改不了"));
    save(editing);
    EXPECT_FALSE(editing->errorText().isEmpty());
    EXPECT_EQ(await(queue().get(entryId))->payload()["actions"][0]["title"], "早起跑步");
    // The refused composer stays open, so the typed text isn't lost with it.
    EXPECT_FALSE(closed_);
}

TEST_F(PracticeEntryComposerTest, ClearingAKeptDeadlineBringsBackTheDurationsWithOneDay) {
    PracticeEntryComposer* composer = open(standardAlone());
    composer->commitmentBody(commitmentId(composer, 0))->contentEdit()->setText(QStringLiteral("少看手机"));
    save(composer);
    ASSERT_TRUE(waitClosed());
    PracticeComposerOpening edit;
    // The first save turned the preset day into a fixed deadlineAt, which is what the reopened
    // form shows and the reset button clears.
    edit.local = *await(queue().get(*result_));
    PracticeEntryComposer* editing = open(edit);
    click(editing->findChild<QPushButton*>(QStringLiteral("practice-commitment-deadline-reset")));
    runPendingEvents();
    const QString id = commitmentId(editing, 0);
    const auto* day = editing->findChild<AppSelectionButton*>(QStringLiteral("practice-commitment-duration-1440"));
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->selected());
    // The deadline is now empty and minutes counts again. 1440 is the preset, so the one-day
    // button is selected and the 60-minute one isn't.
    EXPECT_FALSE(editing->controller().state().form.commitments[0].deadlineAt);
    EXPECT_FALSE(editing->findChild<AppSelectionButton*>(QStringLiteral("practice-commitment-duration-60"))->selected());
    EXPECT_EQ(editing->controller().state().form.commitment(id)->minutes, 1440);
}

TEST_F(PracticeEntryComposerTest, RemovingAnActionCardMakesItsCommitmentIndependent) {
    PracticeEntryComposer* composer = open(standardAlone());
    const QString negative = actionId(composer, 1), commitment = commitmentId(composer, 0);
    // A link button is named by commitment and action id together, since each commitment offers
    // every action card.
    const auto linkKey = QStringLiteral("practice-commitment-link-") + commitment + u'-' + negative;
    const auto* link = composer->findChild<AppSelectionButton*>(linkKey);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->selected());
    EXPECT_EQ(link->accessibleName(), practicePolarityName(composer, QStringLiteral("NEGATIVE")))
        << "an untitled card is offered under its polarity";
    click(composer->section(negative)->removeButton());
    runPendingEvents();
    // Looked up anew by name: the removed card's button may be gone, and the link pointer from
    // above must not be used again.
    EXPECT_EQ(composer->findChild<AppSelectionButton*>(linkKey), nullptr);
    const auto* independent =
        composer->findChild<AppSelectionButton*>(QStringLiteral("practice-commitment-independent-") + commitment);
    ASSERT_NE(independent, nullptr);
    EXPECT_TRUE(independent->selected());
}

TEST_F(PracticeEntryComposerTest, TheAddMenuStopsAtOneHundredCards) {
    PracticeEntryComposer* composer = open(standardAlone());
    // The form starts with two action cards, so 98 more make exactly 100.
    for (int i = 0; i < 98; ++i) {
        composer->controller().addAction(QStringLiteral("POSITIVE"));
    }
    runPendingEvents();
    EXPECT_EQ(composer->controller().state().form.actions.size(), 100u);
    EXPECT_FALSE(composer->findChild<QPushButton*>(QStringLiteral("practice-add-positive"))->isEnabled());
    EXPECT_FALSE(composer->findChild<QPushButton*>(QStringLiteral("practice-add-negative"))->isEnabled());
    EXPECT_TRUE(composer->findChild<QPushButton*>(QStringLiteral("practice-add-commitment"))->isEnabled());
    // Goes past the disabled buttons straight to the controller, which has to hold the limit
    // itself. The refused card also leaves the expansion on the last one that was added.
    composer->controller().addAction(QStringLiteral("NEGATIVE"));
    EXPECT_EQ(composer->controller().state().form.actions.size(), 100u);
    EXPECT_EQ(composer->controller().state().expandedId, composer->controller().state().form.actions.back().actionId)
        << "the last added card is expanded";
}

TEST_F(PracticeEntryComposerTest, LinkingOffersOnlyRecordsOfNoEntryThatAreNotLinkedYet) {
    // Queues a standalone action. The entry it belongs to stands in the projection alone, so that
    // is where the linking dialog must look to leave out a-taken.
    const auto queueAction = [this](const char* id, const char* title, std::optional<const char*> entry) {
        Json payload{{"actionId", id}, {"createdAt", kNow}, {"title", title}, {"type", "POSITIVE"},
                     {"seedIds", {1}}, {"goalIds", Json::array()}, {"imageNames", Json::array()}};
        Json projection = payload;
        projection["userId"] = "u1";
        if (entry) {
            projection["practiceEntryId"] = *entry;
        }
        await(queue().saveDraft(payload, projection, QString::fromLatin1(id), OfflineEntityType::action));
    };
    queueAction("a-free", "自由的行为", std::nullopt);
    queueAction("a-taken", "已属于练习", "e-other");
    PracticeEntryComposer* composer = open(standardAlone());
    // Opens the linking dialog once and returns the offered titles and whether the empty notice
    // stood there. It picks the first option or, if told not to or if there is none, dismisses the
    // dialog.
    const auto choose = [&](bool pickFirst) {
        auto linking = composer->selectExisting(QStringLiteral("actions"));
        bool done = false;
        linking.then([&] { done = true; });
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-existing-dialog"));
        // EXPECT and not ASSERT: the lambda returns a value, and ASSERT can only leave a void
        // function.
        EXPECT_NE(route, nullptr);
        QStringList offered;
        for (auto* option : route->findChildren<QPushButton*>(QStringLiteral("practice-existing-option"))) {
            offered.push_back(option->text());
        }
        const bool empty = route->findChild<QLabel*>(QStringLiteral("practice-existing-empty")) != nullptr;
        if (pickFirst && !offered.isEmpty()) {
            route->findChildren<QPushButton*>(QStringLiteral("practice-existing-option")).first()->click();
        } else {
            route->reject();
        }
        // The form is changed by the time linking ends, so the callers can read it. The callback
        // also writes to a local of this lambda and has to run before it returns.
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return std::pair{offered, empty};
    };
    const auto [offered, empty] = choose(true);
    EXPECT_EQ(offered, QStringList{QStringLiteral("自由的行为")});
    EXPECT_FALSE(empty);
    ASSERT_EQ(composer->controller().state().form.linkedActions.size(), 1u);
    runPendingEvents();
    EXPECT_TRUE(shownTexts(composer).contains(QStringLiteral("自由的行为"))) << "its reference row";
    const auto [again, nothing] = choose(false);
    EXPECT_TRUE(again.isEmpty()) << "a linked record is not offered twice: " << again.join(u',').toStdString();
    EXPECT_TRUE(nothing);
    click(composer->findChild<QToolButton*>(QStringLiteral("practice-reference-remove")));
    runPendingEvents();
    EXPECT_TRUE(composer->controller().state().form.linkedActions.empty());
}

TEST_F(PracticeEntryComposerTest, AFailedAppendStaysPendingAndTheRetrySendsTheSameRequest) {
    PracticeComposerOpening append;
    append.appendTo = servedEntry("e-1", 3);
    PracticeEntryComposer* composer = open(append);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->controller().state().form.seedId, 2);
    type(composer->actionBody(actionId(composer, 0))->titleEdit(), QStringLiteral("追加的行为"));
    // Covers one POST: the first save loses its answer, and the second reaches the service
    // undisturbed.
    service().script({.method = "POST", .path = "/api/practice/entries/e-1/records", .times = 1, .dropAfterBytes = 0});
    save(composer);
    EXPECT_FALSE(composer->errorText().isEmpty());
    EXPECT_TRUE(composer->controller().state().pendingAppend);
    EXPECT_EQ(composer->saveButton()->text(), appFeatureText(composer, QStringLiteral("重试原追加请求")));
    EXPECT_TRUE(composer->findChild<QLabel*>(QStringLiteral("practice-composer-pending"))->isVisible());
    EXPECT_FALSE(composer->findChild<QWidget*>(QStringLiteral("practice-composer-form"))->isEnabled());
    // Calls the controller directly, since the disabled form would stop typed input anyway. The
    // lock has to hold here too, or the retry could differ from the request already sent.
    composer->controller().setNote(QStringLiteral("locked"));
    EXPECT_TRUE(composer->controller().state().form.note.isEmpty()) << "the form ignores input";

    // The same button now retries. It repeats the kept request, with equal key and body, so the
    // service can recognise it and the entry ends up with one action, not two.
    save(composer);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(result_, QStringLiteral("e-1"));
    const QList<RecordedRequest> sent =
        service().requests(QStringLiteral("POST"), QStringLiteral("/api/practice/entries/e-1/records"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
    // The version of the entry the form was opened with, 3 from servedEntry.
    EXPECT_EQ(sent[0].header("If-Match"), QByteArray("3"));
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(sent[1].json()["requestId"], sent[1].header("Idempotency-Key").toStdString());
    EXPECT_EQ(servedPractice()["entries"]["e-1"]["actions"].size(), 1u) << "applied once";
    EXPECT_TRUE(queued().empty()) << "appends never go through the queue";
}

TEST_F(PracticeEntryComposerTest, APendingAppendClosesWithoutAsking) {
    PracticeComposerOpening append;
    append.appendTo = servedEntry("e-1");
    PracticeEntryComposer* composer = open(append);
    type(composer->actionBody(actionId(composer, 0))->titleEdit(), QStringLiteral("追加"));
    service().script({.method = "POST", .path = "/api/practice/entries/e-1/records", .dropAfterBytes = 0});
    save(composer);
    ASSERT_TRUE(composer->controller().state().pendingAppend);
    click(composer->cancelButton());
    // The title was typed, which would otherwise bring up the discard question; with an append
    // pending, waitClosed() succeeds without one.
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(result_);
}

TEST_F(PracticeEntryComposerTest, AnAppendReferringToAQueuedGoalIsRefusedBeforeSending) {
    // The goal exists in the local queue and not on the service, so an append naming it would
    // refer to something the service doesn't know.
    await(queue().saveDraft(Json{{"goalId", "g-local"}, {"createdAt", kNow}, {"title", "本地目标"}},
                            Json{{"goalId", "g-local"}, {"createdAt", kNow}, {"title", "本地目标"}},
                            QStringLiteral("g-local"), OfflineEntityType::goal));
    PracticeComposerOpening append;
    append.appendTo = servedEntry("e-1");
    PracticeEntryComposer* composer = open(append);
    type(composer->actionBody(actionId(composer, 0))->titleEdit(), QStringLiteral("追加"));
    composer->controller().setGoals({QStringLiteral("g-local")});
    save(composer);
    EXPECT_EQ(composer->errorText(),
              appFeatureText(composer, QStringLiteral("追加到已同步练习前，请先同步引用的本地目标、行为或承诺")));
    EXPECT_FALSE(composer->controller().state().pendingAppend);
    // No request went out, which is why nothing is pending either: the check comes before the
    // append is kept for a retry.
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/practice/entries/e-1/records")), 0);
}

TEST_F(PracticeEntryComposerTest, DismissingAChangedEntryAsksAndKeepEditingStays) {
    PracticeEntryComposer* composer = open(standardAlone());
    type(composer->noteField()->plainTextEdit(), QStringLiteral("x"));
    QTest::keyClick(composer->noteField()->plainTextEdit(), Qt::Key_Escape);
    // The question dialog is found by the name of one of its buttons, here the one that keeps
    // editing.
    AppDialogRoute* question = waitForRoute(QStringLiteral("practice-discard-keep"));
    ASSERT_NE(question, nullptr);
    click(question->findChild<QPushButton*>(QStringLiteral("practice-discard-keep")));
    EXPECT_TRUE(viewsSettled());
    EXPECT_FALSE(closed_);
    // The dismissal has to be fully taken back. Were the composer still marked as closing, the
    // cancel below might not ask again.
    EXPECT_FALSE(composer->closing());
    click(composer->cancelButton());
    click(waitForRoute(QStringLiteral("practice-discard-confirm"))->findChild<QPushButton*>(QStringLiteral("practice-discard-confirm")));
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(result_);
}

}  // namespace
}  // namespace practice_composer_test
}  // namespace verdane::test
