// The check-in editor's sections over the test service: the revisions of the
// open draft open and close one by one, and what the user opened stays open
// while the page draws itself anew for every typed character.
#include "features/checkins/application/checkin_editor_controller.h"
#include "features/checkins/application/checkin_session_providers.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "features/checkins/presentation/pages/checkin_editor_page.h"
#include "features/checkins/presentation/widgets/checkin_section_header.h"
#include "tests/features/checkins/presentation/checkin_app_fixture.h"

#include <QPlainTextEdit>

#include <algorithm>

namespace verdane::test {
namespace {

// Opens the editor on a draft revised through the repository, then clicks and types as a user
// would. The draft has to be stored before the page is opened, because the page reads it while
// loading. After each click or run of typing the test waits for the views to settle and reads the
// cards from the widget tree again, so its comparisons rest on what is shown at that moment and
// not on pointers from an earlier drawing.
Json noteAnswers(const char* note) { return Json{{"mood", "good"}, {"note", note}}; }

class CheckinEditorSectionsTest : public CheckinAppFixture {
protected:
    // The open draft of check-in 1 with three revisions, as another device left it.
    CheckinSession draftWithThreeRevisions() {
        const std::shared_ptr<CheckinSessionRepository> sessions = container().read(checkinSessionRepositoryProvider);
        CheckinSession session = await(sessions->create(1, 1, noteAnswers("first")));
        // Each call gets the session the call before it returned, not the first one, so the third
        // revision builds on the second; the test later expects currentRevision() to be 3.
        session = await(sessions->revise(session, noteAnswers("second")));
        return await(sessions->revise(session, noteAnswers("third")));
    }
    CheckinEditorPage* editor() {
        CheckinEditorPage* page = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/1"));
        // A visible page may still be loading, so this waits for the loaded state and the form;
        // lookups made earlier could miss the sections. A null page fails here but is still
        // returned, so callers assert it.
        EXPECT_TRUE(page && spinUntil([&] { return !page->controller()->state().loading && page->form(); }));
        return page;
    }
    // The revision cards from the top, with whether each shows its answers.
    std::vector<std::pair<QString, bool>> revisionCards(CheckinEditorPage* page, const QString& sessionId) {
        std::vector<std::pair<QString, bool>> cards;
        auto* section = shownChild(page, QStringLiteral("checkin-revision-history"));
        if (!section) {
            return cards;
        }
        std::vector<std::pair<int, QWidget*>> shown;
        for (QWidget* card : section->findChildren<QWidget*>()) {
            // A card is named by session id, colon and revision number, as in id + ":3". Cards
            // that exist but are hidden don't count, which is why a closed section gives an empty
            // list.
            if (card->objectName().startsWith(sessionId + u':') && card->isVisible()) {
                shown.emplace_back(card->mapTo(section, QPoint(0, 0)).y(), card);
            }
        }
        // findChildren promises no order from top to bottom, so the y position within the section
        // decides: cards at 120, 0 and 60 come out as 0, 60, 120.
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [y, card] : shown) {
            auto* details = card->findChild<QWidget*>(QStringLiteral("checkin-revision-details"));
            cards.emplace_back(card->objectName(), details && details->isVisible());
        }
        return cards;
    }
    CheckinSectionHeader* revisionToggle(CheckinEditorPage* page, const QString& cardName) {
        auto* section = shownChild(page, QStringLiteral("checkin-revision-history"));
        auto* card = section ? section->findChild<QWidget*>(cardName) : nullptr;
        return card ? card->findChild<CheckinSectionHeader*>(QStringLiteral("checkin-revision-toggle")) : nullptr;
    }
};

TEST_F(CheckinEditorSectionsTest, RevisionsOpenOneByOneAndStayOpenWhileTyping) {
    show();
    const CheckinSession session = draftWithThreeRevisions();
    CheckinEditorPage* page = editor();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->controller()->state().session->currentRevision(), 3);
    EXPECT_TRUE(revisionCards(page, session.id()).empty()) << "the section starts closed";

    auto* section = shownChild<CheckinSectionHeader>(page, QStringLiteral("checkin-revision-history-toggle"));
    ASSERT_TRUE(section);
    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(viewsSettled());
    const QString id = session.id();
    using Cards = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(revisionCards(page, id), (Cards{{id + ":3", true}, {id + ":2", false}, {id + ":1", false}}))
        << "newest first, the current revision open";

    CheckinSectionHeader* first = revisionToggle(page, id + ":1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), QStringLiteral("答案版本 1"));
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(viewsSettled());
    EXPECT_EQ(revisionCards(page, id), (Cards{{id + ":3", true}, {id + ":2", false}, {id + ":1", true}}));
    CheckinSectionHeader* current = revisionToggle(page, id + ":3");
    ASSERT_TRUE(current);
    // Closing the revision that was open by default tests the other direction: a redraw that fell
    // back to the defaults would open revision 3 again and close revision 1.
    QTest::mouseClick(current, Qt::LeftButton);
    ASSERT_TRUE(viewsSettled());

    auto* note = shownChild<QPlainTextEdit>(page, QStringLiteral("tavix-form-input-note"));
    ASSERT_TRUE(note);
    // Nine characters go in one by one, so the states set above have to survive nine changes of
    // the text.
    QTest::keyClicks(note, QStringLiteral(" and more"));
    ASSERT_TRUE(viewsSettled());
    EXPECT_EQ(revisionCards(page, id), (Cards{{id + ":3", false}, {id + ":2", false}, {id + ":1", true}}))
        << "what the user opened and closed outlives the page's new drawing";
}

}  // namespace
}  // namespace verdane::test
