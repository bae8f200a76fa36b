// Renders the practice views to <build>/gallery/practice-*.png for a reviewer,
// in the classic light and dark and the liquid-glass light presets: the entry
// composer (six-period, custom, local edit, append pending), the entry detail
// page (synced, local, void), the journal card's states and the learning page.
#include "features/practice/application/practice_entry_composer_controller.h"
#include "features/practice/application/practice_learning_controller.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_learning_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/practice/presentation/widgets/practice_journal_card.h"
#include "features/practice/presentation/widgets/practice_metrics_grid.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace verdane::test {
namespace practice_gallery_test {
namespace {

// Builds real practice views over served or queued data, waits until they have loaded and settled,
// and saves a grab of the window as a PNG in the gallery folder. A test prepares its data once,
// then walks the preset table and hands render a function that makes the view and, where loading
// matters, a predicate that tells when it is ready. The checks cover that a view gets ready,
// settles and can be saved; the look is not compared with a stored picture. Queue and service
// state last through a test's loop, so what one picture scripts in the service is cleared before
// the next preset.
constexpr qint64 kDay = 86'400'000;

// The second member ends the file name, as in practice-learning-dark.png. It must differ between
// presets, or one picture would overwrite another.
const std::pair<AppThemePreset, const char*> galleryPresets[] = {{AppThemePreset::classicLight, "light"},
                                                                  {AppThemePreset::classicDark, "dark"},
                                                                  {AppThemePreset::liquidGlassLight, "glass"}};

// Gives the tests one path from a function that makes a view to a saved picture, plus helpers for
// composers and entries, so that the tests differ only in their data and openings.
class PracticeGalleryTest : public PracticeViewsTest {
protected:
    // Shows what `build` makes in a fresh window of the preset and saves the picture once `ready` holds.
    void render(AppThemePreset preset, QSize size, const QString& name, const std::function<QWidget*()>& build,
                const std::function<bool(QWidget*)>& ready = {}) {
        // The window has to exist before build runs, which is why render takes a function and not
        // a finished widget: composerView reads window_ while it makes the composer, and built
        // earlier it would get the previous picture's window.
        window(preset, size);
        // Without animation lengths, as the app's window publishes them: a
        // picture never catches a view easing to its look.
        publishApp(window_.get());
        QWidget* view = place(build());
        // With no predicate the condition holds at the first look, so such a view only has to
        // settle. ASSERT leaves render alone and not the calling test, which goes on with its next
        // picture; the name in the message tells which one is missing.
        ASSERT_TRUE(spinUntil([&] { return !ready || ready(view); }, 8000)) << name.toStdString();
        EXPECT_TRUE(viewsSettled());
        // save picks the format from the .png ending and returns false when the file cannot be
        // written, so a picture that did not reach the folder fails the test.
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/practice-") + name +
                                                   QStringLiteral(".png")));
    }
    // The controller works without a view: the tests also drive one directly to put an entry into
    // the queue. Even an empty opening must give a form with one action and one commitment,
    // because callers read element 0 of both.
    std::shared_ptr<PracticeEntryComposerController> composerFor(PracticeComposerOpening opening) {
        return std::make_shared<PracticeEntryComposerController>(container(), std::move(opening));
    }
    // Call this only from a function passed to render, since it reads window_ at the moment of the
    // call.
    QWidget* composerView(std::shared_ptr<PracticeEntryComposerController> controller) {
        return new PracticeEntryComposer(container(), std::move(controller), openPracticeLearning, window_.get());
    }
    // Makes a complete entry and lays extra over it. update replaces whole top-level keys:
    // {"status", "VOID"} changes the status and leaves the rest, while an "actions" key would
    // replace the default action, not add to it. The id also goes into the parts, so "e-1" gives
    // action "e-1-a" and commitment "e-1-c", both pointing back to "e-1".
    static Json galleryEntry(const char* id, Json extra) {
        // Entry, action and commitment share one time, 3'600'000 ms or one hour before
        // practiceViewsNow, so they read as recorded together. Only the deadline is taken from the
        // real clock.
        Json entry{{"entryId", id},
                   {"type", "STANDARD"},
                   {"status", "ACTIVE"},
                   {"createdAt", practiceViewsNow - 3'600'000},
                   {"version", 2},
                   {"plannedSeedId", 3},
                   {"note", "早上状态很好，记得继续保持。"},
                   {"actions", Json::array({Json{{"actionId", std::string(id) + "-a"},
                                                 {"userId", "u1"},
                                                 {"title", "主动帮同事整理了资料"},
                                                 {"timestamp", practiceViewsNow - 3'600'000},
                                                 {"type", "POSITIVE"},
                                                 {"seedIds", {3}},
                                                 {"practiceEntryId", id}}})},
                   {"commitments", Json::array({Json{{"commitmentId", std::string(id) + "-c"},
                                                     {"userId", "u1"},
                                                     {"content", "明天提前十分钟到"},
                                                     {"timestamp", practiceViewsNow - 3'600'000},
                                                     // The card counts down on the wall clock.
                                                     {"deadline", QDateTime::currentMSecsSinceEpoch() + kDay},
                                                     {"status", "PENDING"},
                                                     {"practiceEntryId", id}}})}};
        entry.update(extra);
        return entry;
    }
};

// Saves four pictures per preset, twelve in all. Plan, occurrences and the queued operation are
// made once before the loop, and each build function makes a new controller from them, so what is
// typed into one composer does not reach the next.
TEST_F(PracticeGalleryTest, RendersTheComposer) {
    // With an empty folder the paths would become "/practice-...png" at the root of the file
    // system, so the test stops before it renders.
    ASSERT_FALSE(galleryFolder().isEmpty());
    // The plan and the occurrence below agree on plan "p1" and seed 3; they are set together in
    // one opening, so change both or neither.
    const PracticePlan plan(Json{{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"seedId", 3}});
    const PracticeOccurrence sixPeriod(
        Json{{"occurrenceId", "o1"}, {"planId", "p1"}, {"seedId", 3}, {"scheduledAt", practiceViewsNow - 600'000}});
    // A custom occurrence names an item and its version where the six-period one names a seed.
    const PracticeOccurrence custom(Json{{"occurrenceId", "o2"},
                                         {"planId", "p2"},
                                         {"itemName", "晨读二十分钟"},
                                         {"itemVersionId", "iv-1"},
                                         {"scheduledAt", practiceViewsNow - 600'000}});
    // A queued entry to edit.
    auto queued = composerFor({});
    // Actions and commitments are addressed by id, not by position, and the controller gives out
    // the ids, so the id is read from its state for the call.
    queued->updateAction(queued->state().form.actions[0].actionId,
                         [](PracticeComposerAction& a) { a.title = QStringLiteral("排队时让了座"); });
    queued->updateCommitment(queued->state().form.commitments[0].commitmentId,
                             [](PracticeCommitmentDraft& c) { c.content = QStringLiteral("下次主动问候"); });
    queued->setNote(QStringLiteral("离线时记下的"));
    // The save runs before this test serves any data, and its operation must still be in the queue
    // afterwards: the next statement dereferences both savedEntryId and what the queue finds under
    // it.
    await(queued->save());
    const OfflineOperation local = *await(queue().get(*queued->state().savedEntryId));
    // Entry "e-1" is the one the append picture adds to, so the id here, in appendTo and in the
    // scripted path have to stay the same.
    servePractice(Json{{"entries", {{"e-1", galleryEntry("e-1", Json::object())}}}});

    for (const auto& [preset, suffix] : galleryPresets) {
        const QString tail = QString::fromLatin1(suffix);
        // Capturing by reference works because render calls build before it returns, while plan,
        // sixPeriod and tail are still alive.
        render(preset, {720, 1000}, QStringLiteral("composer-six-period-") + tail, [&] {
            PracticeComposerOpening opening;
            opening.plan = plan;
            opening.occurrence = sixPeriod;
            auto controller = composerFor(opening);
            controller->updateAction(controller->state().form.actions[0].actionId,
                                     [](PracticeComposerAction& a) { a.title = QStringLiteral("耐心听完了朋友的抱怨"); });
            return composerView(controller);
        });
        render(preset, {720, 1000}, QStringLiteral("composer-custom-") + tail, [&] {
            PracticeComposerOpening opening;
            opening.type = PracticeType::custom;
            opening.occurrence = custom;
            auto controller = composerFor(opening);
            // Nothing has been filled in, and the call comes before the view is made, so the
            // composer is built from a state that already reports its missing fields.
            controller->showMissingFields();
            return composerView(controller);
        });
        render(preset, {720, 1000}, QStringLiteral("composer-local-edit-") + tail, [&] {
            PracticeComposerOpening opening;
            opening.local = local;
            auto controller = composerFor(opening);
            // Toggles the commitment's section before the view exists, so the picture shows the
            // toggled state from its first layout and no change of size is under way.
            controller->toggleSection(controller->state().form.commitments[0].commitmentId);
            return composerView(controller);
        });
        render(
            preset, {720, 1000}, QStringLiteral("composer-append-pending-") + tail,
            [&] {
                PracticeComposerOpening opening;
                // The same entry the service holds, version included, so the composer starts from
                // what the service would return.
                opening.appendTo = galleryEntry("e-1", Json::object());
                auto controller = composerFor(opening);
                controller->updateAction(controller->state().form.actions[0].actionId,
                                         [](PracticeComposerAction& a) { a.title = QStringLiteral("补记：晚上散步"); });
                // The script cuts the connection before the first byte of an answer, so the append
                // gets no outcome: neither a success nor a refusal. That is the state the picture
                // is about.
                service().script({.method = "POST", .path = "/api/practice/entries/e-1/records", .dropAfterBytes = 0});
                // Started but not awaited: build has to return the view while the request is still
                // under way, and the predicate below waits for its end.
                controller->save().then([] {});
                return composerView(controller);
            },
            [](QWidget* view) {
                // The cast is valid because this picture's own build function made the view. Both
                // flags are asked for, since a pending append seen while saving is still true
                // would give a picture of the attempt and not of what it left behind.
                auto* composer = static_cast<PracticeEntryComposer*>(view);
                return composer->controller().state().pendingAppend && !composer->controller().state().saving;
            });
        // Clears this round's script, then serves "e-1" again, so the next preset starts from the
        // same service state as the first.
        service().reset();
        servePractice(Json{{"entries", {{"e-1", galleryEntry("e-1", Json::object())}}}});
    }
}

// Saves three pages per preset, nine in all. The page gets only an id and has to find the entry
// itself, whether the service holds it or the local queue does.
TEST_F(PracticeGalleryTest, RendersTheDetailPage) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    auto queued = composerFor({});
    queued->updateAction(queued->state().form.actions[0].actionId,
                         [](PracticeComposerAction& a) { a.title = QStringLiteral("离线时做的好事"); });
    await(queued->save());
    // The id is known only after the save, so the local entry cannot be named by a literal as the
    // two served ones are.
    const QString localId = *queued->state().savedEntryId;
    // For "e-void" the extra keys replace the status ACTIVE with VOID and add a reason; the action
    // and the commitment stay, so the page shows a voided entry that still has content.
    servePractice(Json{{"entries",
                        {{"e-synced", galleryEntry("e-synced", Json::object())},
                         {"e-void", galleryEntry("e-void", {{"status", "VOID"}, {"voidReason", "重复记录"}})}}}});
    // Shared by the three kinds of entry. The two flags are separate: a settled entry does not yet
    // say that its occurrence has finished loading, and a picture taken between the two would
    // depend on timing.
    const auto settled = [](QWidget* view) {
        const auto& state = static_cast<PracticeEntryDetailPage*>(view)->controller().state();
        return state.settled && !state.occurrenceLoading;
    };
    for (const auto& [preset, suffix] : galleryPresets) {
        const QString tail = QString::fromLatin1(suffix);
        // A loop over a braced list needs one element type. The three elements here are
        // std::pair<QString, QString>; a plain literal in one of them would give it another type
        // and the loop would not compile.
        for (const auto& [id, name] : {std::pair{QStringLiteral("e-synced"), QStringLiteral("synced")},
                                       std::pair{localId, QStringLiteral("local")},
                                       std::pair{QStringLiteral("e-void"), QStringLiteral("void")}}) {
            // The init capture makes a variable of its own from the structured binding id, which
            // not every compiler lets a lambda capture through [&].
            render(preset, {900, 820}, QStringLiteral("detail-") + name + u'-' + tail,
                   [&, id = id] { return new PracticeEntryDetailPage(container(), id); }, settled);
        }
    }
}

// The cards are built straight from JSON and need no predicate, while the learning page reads its
// document from the service and is pictured once that read has ended.
TEST_F(PracticeGalleryTest, RendersTheJournalCardsAndTheLearningPage) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    // The key is the seed id as text, as JSON keys are strings: "3" here answers the seed 3 passed
    // to PracticeLearningPage below. The text holds bold, a heading, a list and a quote, so the
    // picture shows how each is laid out.
    servePractice(Json{{"learningDocuments",
                        {{"3",
                          {{"name", "布施"},
                           {"summary", "**给予**让心更开阔。"},
                           {"markdownContent", "## 今天可以做的\n\n- 主动分享一件有用的事\n- 给身边的人一句真诚的肯定\n\n> 小事也算。"}}}}}});
    for (const auto& [preset, suffix] : galleryPresets) {
        const QString tail = QString::fromLatin1(suffix);
        render(preset, {560, 820}, QStringLiteral("journal-cards-") + tail, [] {
            // The column starts without a parent and render places it. Cards added to its layout
            // become its children, so they are destroyed with it and need no owner here.
            auto* column = new QWidget;
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(16, 16, 16, 16);
            layout->setSpacing(12);
            const Json base{{"entryId", "j"}, {"createdAt", practiceViewsNow}, {"status", "ACTIVE"}};
            // One state per look: an action under a planned seed, a local entry with an item and a
            // note, a voided one with only a commitment, and "j4", which has nothing beyond the
            // base.
            const Json states[] = {
                Json{{"entryId", "j1"}, {"plannedSeedId", 3}, {"actions", Json::array({Json{{"title", "帮邻居拿了快递"}}})}},
                Json{{"entryId", "j2"}, {"item", {{"name", "晨读二十分钟"}, {"itemVersionId", "iv-1"}}}, {"localPending", true},
                     {"note", "在地铁上读完了第三章"}},
                Json{{"entryId", "j3"}, {"seedId", 5}, {"status", "VOID"}, {"commitments", Json::array({Json{{"content", "早睡"}}})}},
                Json{{"entryId", "j4"}},
            };
            for (const Json& state : states) {
                // Each card starts from a fresh copy of base, so localPending from "j2" does not
                // carry over to "j3". The state's keys win: "j3" ends with status VOID, though
                // base says ACTIVE.
                Json entry = base;
                entry.update(state);
                layout->addWidget(new PracticeJournalCard(
                    PracticeEntry::fromJson(entry), PracticeJournalCard::defaultAccent, [] {}, openPracticeLearning));
            }
            layout->addWidget(new PracticeMetricsGrid({{QStringLiteral("12"), QStringLiteral("记录天数")},
                                                       {QStringLiteral("86%"), QStringLiteral("按时率")},
                                                       {QStringLiteral("5"), QStringLiteral("最长连续")}}));
            // Takes up the height left over in the 820 pixel window, so the cards keep their own
            // height and are not stretched.
            layout->addStretch(1);
            return column;
        });
        render(preset, {720, 640}, QStringLiteral("learning-") + tail,
               [this] { return new PracticeLearningPage(container(), 3, std::nullopt); },
               [](QWidget* view) { return !static_cast<PracticeLearningPage*>(view)->controller().state().reading; });
    }
}

}  // namespace
}  // namespace practice_gallery_test
}  // namespace verdane::test
