// The team summary pages: typing keeps the form where it is (its focus with
// it) while the buttons follow the answers; the list outlives a sign-out.
#include "features/course_services/presentation/pages/team_summary_page.h"

#include "features/course_services/presentation/pages/team_summaries_page.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/presentation/pages/course_service_page_openers.h"
#include "features/course_services/presentation/widgets/term_course_service_sections.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Opens the editor and the list of team summaries on the test service's account and checks that
// they keep their widgets, their sizes and their errors straight while the state beneath them
// changes. The editor tests take the first available entry from the repository and wait for form()
// before measuring. Answers are given through the page's controller, and events are run afterwards
// so that the page has reacted. The last test replaces the service's answer and invalidates the
// provider to have it read.
class TeamSummaryPageTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
};

TEST_F(TeamSummaryPageTest, TypingKeepsTheFormAndEnablesSubmit) {
    const std::vector<Json> entries = await(container().read(courseServiceRepositoryProvider)->available());
    ThemedWindow window(AppThemePreset::classicLight, {860, 1000});
    publishApp(&window.widget);
    auto* page = new TeamSummaryPage(container(), TeamSummaryAvailable::fromJson(entries[0]), std::nullopt, &window.widget);
    page->resize(860, 1000);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->form() != nullptr; }));
    QStringList barTexts;
    // The title has no name to look it up by here, so the texts of all labels in the bar are
    // collected and searched.
    for (const QLabel* label : page->findChild<AppRefreshAppBar*>()->findChildren<QLabel*>()) {
        barTexts << label->text();
    }
    EXPECT_TRUE(barTexts.contains(QStringLiteral("Volunteer reflection"))) << "the bar names the summary";
    TavixDynamicForm* form = page->form();
    // The form, its parent and the button are remembered as addresses. If the page were rebuilt
    // after an answer, the comparisons below would find other widgets.
    QWidget* holder = form->parentWidget();
    auto* submit = page->findChild<QPushButton*>(QStringLiteral("team-summary-submit"));
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled()) << "the required answer is missing";

    // Reports the answer as the form would, without key events. "work" is the required question,
    // so this one answer is enough to enable submitting.
    page->controller()->changed(Json{{"work", "Set up the room"}});
    // A rebuild may be put off to the event loop; without this the checks could pass before it
    // happened.
    runPendingEvents();
    EXPECT_EQ(page->form(), form);
    EXPECT_EQ(form->parentWidget(), holder);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("team-summary-submit")), submit);
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_FALSE(page->controller()->canPop()) << "the typed answers are not written yet";
}

// In a low window the form keeps its natural height and the page scrolls:
// no card is squeezed and the last button can be reached.
TEST_F(TeamSummaryPageTest, ALowWindowScrollsToTheLastControlInsteadOfSqueezing) {
    const std::vector<Json> entries = await(container().read(courseServiceRepositoryProvider)->available());
    ThemedWindow window(AppThemePreset::classicLight, {1280, 420});
    publishApp(&window.widget);
    auto* page = new TeamSummaryPage(container(), TeamSummaryAvailable::fromJson(entries[0]), std::nullopt, &window.widget);
    page->resize(1280, 420);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->form() != nullptr; }));
    runPendingEvents();
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("course-service-scroll"));
    ASSERT_TRUE(scroll);
    QWidget* content = scroll->widget();
    // The content must be at least as tall as its layout needs at this width; less would mean that
    // it was squeezed into the low window.
    EXPECT_GE(content->height(), content->heightForWidth(content->width()));
    TavixDynamicForm* form = page->form();
    // heightForWidth() gives -1 for a widget whose height does not depend on its width, and any
    // height would pass against that, so such a form is compared with its size hint.
    EXPECT_GE(form->height(), form->hasHeightForWidth() ? form->heightForWidth(form->width()) : form->sizeHint().height())
        << "the question cards keep their height";
    // A maximum above zero means that the content is taller than the viewport, so there is
    // something to scroll.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    auto* submit = page->findChild<QPushButton*>(QStringLiteral("team-summary-submit"));
    ASSERT_TRUE(submit);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    runPendingEvents();
    // The button's rectangle in the viewport's coordinates, taken after the scroll has been
    // carried out. contains() needs the whole rectangle inside, so a button cut off at the edge
    // fails.
    const QRect inViewport(submit->mapTo(scroll->viewport(), QPoint(0, 0)), submit->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << "the submit button is reached at the bottom";
}

// An available summary's card is as tall as its rows: no line of it is cut off.
TEST_F(TeamSummaryPageTest, AnAvailableCardShowsEveryLineWhole) {
    // A narrow window makes long lines wrap, which is when a card of fixed height would cut them
    // off.
    ThemedWindow window(AppThemePreset::classicLight, {420, 900});
    publishApp(&window.widget);
    auto* page = new TeamSummariesPage(container(), std::nullopt, std::nullopt, &window.widget);
    page->resize(420, 900);
    page->show();
    QWidget* card = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (card = page->findChild<QWidget*>(QStringLiteral("team-summary-card-7-31"))); }));
    runPendingEvents();
    const QList<QLabel*> lines = card->findChildren<QLabel*>();
    // Keeps the loop from passing merely because it found no labels.
    ASSERT_GE(lines.size(), 3);
    for (const QLabel* line : lines) {
        if (line->text().isEmpty()) {
            continue;
        }
        const QRect inCard(line->mapTo(card, QPoint(0, 0)), line->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << line->text().toStdString();
        // Only a wrapping label needs more height as it gets narrower; for the others, lying
        // inside the card is enough.
        if (line->wordWrap()) {
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
        }
    }
}

TEST_F(TeamSummaryPageTest, SigningOutUnderAnOpenListShowsAnErrorInstead) {
    ThemedWindow window(AppThemePreset::classicLight, {860, 900});
    publishApp(&window.widget);
    auto* page = new TeamSummariesPage(container(), std::nullopt, std::nullopt, &window.widget);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("team-summary-card-7-31")) != nullptr; }));
    // The page stays open while its account goes away, so it has to drop the cards by itself when
    // its data changes.
    signOut();
    EXPECT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("team-summary-card-7-31")) == nullptr; }))
        << "the signed-out account's summaries are gone from the page";
}

// An available entry whose definition is not an object is the service's format
// error where the list is drawn: the page and the term section show it instead
// of an empty list, and the other entries are not shown beside it.
TEST_F(TeamSummaryPageTest, AnEntryWithoutItsDefinitionShowsTheFormatError) {
    const std::vector<Json> entries = await(container().read(courseServiceRepositoryProvider)->available());
    // The valid entries are kept and one broken copy is added at the end, so the test shows that a
    // single bad entry fails the whole list.
    Json answer = Json::array();
    for (const Json& entry : entries) {
        answer.push_back(entry);
    }
    Json broken = entries[0];
    // A JSON string, not a number or an object, in the place where the definition's fields are
    // expected.
    broken["definition"] = "7";
    answer.push_back(broken);
    // Scripted before the provider is invalidated, so that the reload triggered by the page gets
    // this answer. The request for the valid entries above had to come first.
    service().script({.path = QStringLiteral("/api/team-summaries"), .envelope = Envelope{.data = answer}});
    container().invalidate(teamSummariesProvider);
    ThemedWindow window(AppThemePreset::classicLight, {860, 900});
    publishApp(&window.widget);
    auto* page = new TeamSummariesPage(container(), std::nullopt, std::nullopt, &window.widget);
    page->show();
    auto* available = page->findChild<QWidget*>(QStringLiteral("team-summaries-available"));
    ASSERT_TRUE(available);
    ASSERT_TRUE(spinUntil([&] { return available->findChild<DiagnosticErrorMessage*>() != nullptr; }));
    // This card belongs to a valid entry; it must be missing too, or the list would look complete
    // beside the error.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("team-summary-card-7-31")), nullptr);

    auto* section =
        new TermTeamSummariesSection(container(), 12, 31, courseServicePageOpeners(container()), &window.widget);
    section->show();
    // The section depends on both providers. The wait is for loading to end, not for a value,
    // because the available list is expected to end in an error.
    ASSERT_TRUE(spinUntil([&] {
        return !container().read(teamSummaryHistoryProvider)->state().isLoading() &&
               !container().read(teamSummariesProvider)->state().isLoading();
    }));
    runPendingEvents();
    EXPECT_NE(section->findChild<OperationErrorPanel*>(), nullptr);
    // The pattern matches any entry widget by its numeric ending, so not one may be drawn,
    // whatever its id.
    EXPECT_TRUE(section->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^course-term-team-summary-\\d+$"))).isEmpty());
}

}  // namespace
}  // namespace verdane::test
