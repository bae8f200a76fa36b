// The course-service sections of a term page over the test service: the
// practice-summary entry says what it knows (reading, failed, none, a count)
// and the team summaries show their cards and the way to the submissions,
// also for a term that has only submissions.
#include "features/course_services/presentation/pages/course_service_page_openers.h"
#include "features/course_services/presentation/pages/course_summary_pages.h"
#include "features/course_services/presentation/pages/team_summaries_page.h"
#include "features/course_services/presentation/pages/team_summary_page.h"
#include "features/course_services/presentation/widgets/term_course_service_sections.h"

#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/application/course_summary_providers.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"
#include "core/network/api/api_client.h"
#include "core/network/api/user_api.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Builds the term page's two course-service widgets in a themed window and reads what they show
// while a signed-in app loads their data from the test service. SetUp opens the app as u1 and asks
// for the summaries once, so that the service holds a state for u1, which changeState can then
// edit on the service side only. A provider that was already read may still hold its old answer,
// so a test changes the state first, invalidates courseSummariesProvider next and builds the entry
// last. Answers arrive through the event loop, hence the waits with spinUntil.
class TermCourseServiceSectionsTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        // The service keeps the user's course-service state once it was asked.
        await(UserApi(container().read(apiClientProvider)->httpClient(), QStringLiteral("u1")).get(QStringLiteral("/course-summaries")));
    }
    // Works on a copy of the whole course_services document: the callback gets the u1 part by
    // reference, and nothing reaches the service until setState writes the document back, with the
    // other users' parts as they were read.
    void changeState(const std::function<void(Json&)>& change) {
        Json state = service().state(QStringLiteral("course_services"));
        change(state["u1"]);
        service().setState(QStringLiteral("course_services"), state);
    }
    // The course is 12 in each row, so the term id alone decides whether a row counts for the
    // entry, which is built for course 12 and term 31.
    static Json summary(const char* id, int termId) {
        return Json{{"summaryId", id}, {"courseId", 12}, {"termId", termId}, {"content", "x"},
                    {"publicationStatus", "PUBLISHED"}, {"status", "SUCCEEDED"}};
    }
};

TEST_F(TermCourseServiceSectionsTest, ThePracticeSummaryEntrySaysWhatItKnows) {
    struct Case {
        const char* name;
        Json summaries;
        bool fails;
        QString subtitle;
    };
    // The failure first: a later one would be answered from the cached copy.
    const Case cases[] = {
        {"a failed read", Json::array(), true, QStringLiteral("暂时无法读取，点击重试")},
        {"two of this term, one of another", Json::array({summary("a", 31), summary("b", 31), summary("c", 30)}), false,
         QStringLiteral("课程方已下发 2 份总结")},
        {"none of this term", Json::array({summary("c", 30)}), false, QStringLiteral("等待课程方下发练习总结")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset comes before the list and the scripted answer are set, so that both belong to this
        // case alone.
        service().reset();
        changeState([&](Json& own) { own["courseSummaries"] = c.summaries; });
        if (c.fails) {
            service().script({.path = QStringLiteral("/api/course-summaries"), .status = 500,
                              .envelope = Envelope{.code = 500, .message = "down", .errorCode = "SERVER_ERROR"}});
        }
        // Drops the answer held from the case before. Without this the entry could start from the
        // old result and never show the reading text expected below.
        container().invalidate(courseSummariesProvider);
        ThemedWindow window(AppThemePreset::classicLight, {800, 400});
        window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        publishApp(&window.widget);
        // The window's widget is the parent and deletes the entry when the window goes out of
        // scope at the end of the iteration.
        auto* entry =
            new TermPracticeSummaryEntry(container(), 12, 31, courseServicePageOpeners(container()), &window.widget);
        entry->show();
        // Checked before the event loop runs again, so the answer cannot have been delivered yet
        // and the entry must still say that it is reading.
        EXPECT_EQ(entry->subtitle(), QStringLiteral("正在读取总结"));
        // The count covers the entry's own term only: rows a and b of term 31 and row c of term 30
        // give 2, and row c alone gives the waiting text.
        EXPECT_TRUE(spinUntil([&] { return entry->subtitle() == c.subtitle; })) << entry->subtitle().toStdString();
    }
}

TEST_F(TermCourseServiceSectionsTest, TeamSummariesShowTheirCardsAndTheWayToTheSubmissions) {
    ThemedWindow window(AppThemePreset::classicLight, {800, 600});
    window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    publishApp(&window.widget);
    auto* open =
        new TermTeamSummariesSection(container(), 12, 31, courseServicePageOpeners(container()), &window.widget);
    open->show();
    // The button appears once the data is there, so waiting for it also covers the cards, which
    // are looked up right after without a wait of their own.
    ASSERT_TRUE(spinUntil([&] { return open->findChild<QPushButton*>(QStringLiteral("course-term-team-history")); }));
    EXPECT_FALSE(open->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^course-term-team-summary-\\d+$"))).isEmpty())
        << "the term's open summaries are cards";
    // The section heads the term page as its other sections do.
    QLabel* heading = nullptr;
    // The heading is found by its text, as there is no object name to look for here.
    for (QLabel* label : open->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("服务总结")) {
            heading = label;
        }
    }
    ASSERT_NE(heading, nullptr);
    QLabel* pageHeading = courseHeading(QStringLiteral("本期作业"));
    // A Qt widget takes font and style sheet settings from its parents, so the reference heading
    // joins the same window before the fonts are compared. The window then also owns it.
    pageHeading->setParent(&window.widget);
    EXPECT_EQ(heading->font().pointSizeF(), pageHeading->font().pointSizeF());
    EXPECT_EQ(heading->font().weight(), pageHeading->font().weight());

    // Term 30 has a reviewed submission but nothing open: the heading and the button, no card.
    auto* past =
        new TermTeamSummariesSection(container(), 12, 30, courseServicePageOpeners(container()), &window.widget);
    past->show();
    ASSERT_TRUE(spinUntil([&] { return past->findChild<QPushButton*>(QStringLiteral("course-term-team-history")); }));
    EXPECT_TRUE(past->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^course-term-team-summary-\\d+$"))).isEmpty());

    // Another course has neither: the section stays empty.
    auto* other =
        new TermTeamSummariesSection(container(), 99, 31, courseServicePageOpeners(container()), &window.widget);
    other->show();
    // An empty section offers no widget to wait for, so the wait is on the two providers the
    // section depends on.
    ASSERT_TRUE(spinUntil([&] {
        return !container().read(teamSummaryHistoryProvider)->state().isLoading() &&
               !container().read(teamSummariesProvider)->state().isLoading();
    }));
    // Lets the section react to the loaded answers. Without this the check below could pass merely
    // because nothing had been built yet.
    runPendingEvents();
    EXPECT_TRUE(other->findChildren<QLabel*>().isEmpty());
}

// Each tap pushes the page it leads to over the window.
TEST_F(TermCourseServiceSectionsTest, EachTapOpensItsPage) {
    ThemedWindow window(AppThemePreset::classicLight, {800, 600});
    window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    publishApp(&window.widget);
    // Gives the page of the last route found under the window, or null when no route is open,
    // which closeAll uses as its sign that all are gone.
    const auto pushed = [&]() -> QWidget* {
        const QList<AppPageRoute*> routes = window.widget.findChildren<AppPageRoute*>();
        return routes.isEmpty() ? nullptr : routes.last()->page();
    };
    const auto closeAll = [&] {
        // findChildren returns a finished list, so closing a route does not disturb the loop. The
        // wait after it covers routes that leave the widget tree only later.
        for (AppPageRoute* route : window.widget.findChildren<AppPageRoute*>()) {
            route->close();
        }
        return spinUntil([&] { return pushed() == nullptr; });
    };

    auto* section =
        new TermTeamSummariesSection(container(), 12, 31, courseServicePageOpeners(container()), &window.widget);
    section->show();
    QWidget* card = nullptr;
    // The predicate also stores the first card it finds, so card is set once the wait succeeds.
    ASSERT_TRUE(spinUntil([&] {
        const QList<QWidget*> cards =
            section->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^course-term-team-summary-\\d+$")));
        card = cards.isEmpty() ? nullptr : cards.first();
        return card != nullptr;
    }));
    // Return on the card stands for the tap, so this also covers opening it from the keyboard.
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<TeamSummaryPage*>(pushed()) != nullptr; })) << "a summary card";
    ASSERT_TRUE(closeAll());
    section->findChild<QPushButton*>(QStringLiteral("course-term-team-history"))->click();
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<TeamSummariesPage*>(pushed()) != nullptr; })) << "the history";
    ASSERT_TRUE(closeAll());

    changeState([&](Json& own) { own["courseSummaries"] = Json::array({summary("a", 31)}); });
    container().invalidate(courseSummariesProvider);
    auto* entry =
        new TermPracticeSummaryEntry(container(), 12, 31, courseServicePageOpeners(container()), &window.widget);
    entry->show();
    // The press must wait for the loaded count: an entry whose read failed offers a retry instead
    // of the list.
    ASSERT_TRUE(spinUntil([&] { return entry->subtitle() == QStringLiteral("课程方已下发 1 份总结"); }))
        << entry->subtitle().toStdString();
    // The key event is sent straight to the tap area inside the entry, since that is the widget
    // that handles it.
    QTest::keyClick(entry->findChild<CourseServiceTapArea*>(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<CourseSummariesPage*>(pushed()) != nullptr; })) << "the summaries";
}

}  // namespace
}  // namespace verdane::test
