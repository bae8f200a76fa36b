// The submission, comparison and assignment pages over submissions seeded in
// the test service: what a submission shows, when two are compared in full,
// the compare choice, the term choice and the resubmission rows.
#include "features/courses/presentation/pages/course_assignment_page.h"
#include "features/courses/presentation/pages/course_comparison_page.h"
#include "features/courses/presentation/pages/course_submission_page.h"
#include "features/courses/presentation/pages/course_term_history_page.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "features/courses/presentation/widgets/course_compare_dialog.h"
#include "features/courses/presentation/widgets/course_submission_body.h"
#include "features/courses/presentation/widgets/tavix_difference_card.h"
#include "features/courses/application/course_assignment_controller.h"
#include "features/practice/presentation/widgets/calendar_select_field.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"
#include "tests/features/courses/presentation/course_pages_fixture.h"

#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QPushButton>

namespace verdane::test {
namespace {

// The two field keys match the answers seededSubmission gives, and their labels are the texts the
// difference cards show.
Json essaySchema() {
    return Json{{"schemaVersion", 1},
                {"fields", Json::array({Json{{"fieldKey", "essay"}, {"label", "心得"}, {"type", "LONG_TEXT"}},
                                        Json{{"fieldKey", "mood"}, {"label", "心情"}, {"type", "SHORT_TEXT"}}})}};
}

// Builds a graded submission whose course 12, stage 4, term 31 and assignment 7 are the ids the
// tests open their pages with, so a change here must be made there too. Only the essay varies with
// the arguments. The mood is the same in each submission, which gives the comparison tests one
// changed and one unchanged field. Tests alter or erase keys on the returned copy before they
// parse or seed it.
Json seededSubmission(const std::string& id, int attempt, const std::string& essay) {
    return Json{{"submissionId", id},      {"courseId", 12},         {"stageId", 4},
                {"termId", 31},            {"termName", "2026 春季"}, {"assignmentId", 7},
                {"assignmentName", "第一周心得"}, {"attemptNo", attempt}, {"status", "GRADED"},
                {"submittedAt", 1767219180000}, {"formSnapshot", essaySchema()},
                {"answers", {{"essay", essay}, {"mood", "平静"}}}};
}

class CourseSubmissionPagesTest : public CoursePagesTest {
protected:
    // Replaces the whole list of submissions in the courses state, so a second call drops what the
    // first one seeded. Passing an empty array clears the history.
    void seed(const Json& submissions) {
        changeCourses([&](Json& courses) { courses["submissions"] = submissions; });
    }
    // Searches the whole tree below the view by object name and gives the first match, or null
    // when there is none. The tests use it mostly to ask whether a part of a page was built at
    // all.
    static const QWidget* named(const QWidget* view, const char* name) {
        return view->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

// Each case lays its own keys over the same base submission and builds the body straight from the
// parsed JSON, so no request to the service is involved.
TEST_F(CourseSubmissionPagesTest, ASubmissionShowsItsGradeTimelineAndMessageByWhatItCarries) {
    // The timeline holds the expected row titles in order. The three flags say whether the
    // message, the AI notice and the AI feedback button are expected to be there.
    struct Case {
        const char* name;
        Json change;
        QStringList timeline;
        bool message;
        bool aiNotice;
        bool aiReport;
    };
    // This grade names no source, so the case that publishes it alone expects neither the AI
    // notice nor the AI report.
    const Json published{{"gradeId", 91}, {"score", 8}, {"status", "PUBLISHED"}, {"comment", "很好"}};
    // A superseded grade turns into the history row, \"6 分 · 历史成绩\".
    const Json earlier{{"gradeId", 90}, {"score", 6}, {"status", "SUPERSEDED"}, {"source", "AI"}};
    // The score of 9 appears in no expected row, so a draft that slipped into the timeline would
    // fail the title check.
    const Json draft{{"gradeId", 92}, {"score", 9}, {"status", "DRAFT"}};
    // In the second case the timeline holds nothing but the current grade, and no rows are
    // expected. In the third, three grades go in and two rows come out: 6 as history and 8 as the
    // current grade. There the AI source and the invocation id sit on the current published grade,
    // and both AI parts are expected.
    const Case cases[] = {
        {"no grade: the message shows", Json{{"displayMessage", "批改将在三天内完成"}}, {}, true, false, false},
        {"a grade hides the message",
         Json{{"displayMessage", "批改将在三天内完成"}, {"currentPublishedGrade", published}, {"gradeTimeline", Json::array({published})}},
         {},
         false,
         false,
         false},
        {"a draft in the timeline is left out",
         Json{{"currentPublishedGrade", Json{{"gradeId", 91}, {"score", 8}, {"source", "AI"}, {"aiInvocationId", "inv-3"}}},
              {"gradeTimeline", Json::array({earlier, draft, published})}},
         {"6 分 · 历史成绩", "8 分 · 当前正式成绩"},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        Json submission = seededSubmission("sub-1", 1, "第一次的心得");
        // The update works on top-level keys: a key in the change replaces the base value whole,
        // and keys it does not name stay as seeded.
        submission.update(c.change);
        window();
        auto* body = place(new CourseSubmissionBody(container(), window_.get(), CourseSubmission::fromJson(submission)));
        // The section is looked up rather than required, because the cases without timeline rows
        // need not have one. The title check below then compares two empty lists.
        if (auto* timeline = body->findChild<QWidget*>(QStringLiteral("course-submission-timeline"))) {
            QTest::mouseClick(timeline, Qt::LeftButton);  // the section opens to its rows
        }
        // The comparison covers order as well as content, so the superseded grade has to stand
        // before the current one.
        EXPECT_EQ(texts(body, QStringLiteral("course-submission-timeline-title")), c.timeline) << c.name;
        EXPECT_EQ(!texts(body, QStringLiteral("course-submission-message")).isEmpty(), c.message) << c.name;
        EXPECT_EQ(named(body, "course-submission-ai-notice") != nullptr, c.aiNotice) << c.name;
        EXPECT_EQ(named(body, "course-submission-ai-feedback") != nullptr, c.aiReport) << c.name;
        // The window goes at the end of each round, so the next case starts in a fresh one and
        // cannot find widgets of this case.
        window_.reset();
    }
}

// The ways out of a submission look like what they do: the consent is an
// outlined button, the AI report a text button, each with its icon.
TEST_F(CourseSubmissionPagesTest, TheSubmissionsWaysOutCarryTheirLookAndIcon) {
    // The consent id and the AI-sourced grade are both added so that the two buttons are present
    // in one body.
    Json submission = seededSubmission("sub-1", 1, "心得");
    submission["aiConsentId"] = "consent-4";
    submission["currentPublishedGrade"] = Json{{"gradeId", 91}, {"score", 8}, {"source", "AI"}, {"aiInvocationId", "inv-3"}};
    auto* body = place(new CourseSubmissionBody(container(), window(), CourseSubmission::fromJson(submission)));
    struct Case {
        const char* name;
        QString role;
        bool flat;
    };
    for (const Case& c : {Case{"course-submission-ai-services", QStringLiteral("outlined"), false},
                          Case{"course-submission-ai-feedback", QString(), true}}) {
        const auto* button = body->findChild<QPushButton*>(QString::fromLatin1(c.name));
        // The assertion stops the test before the null button would be used in the checks that
        // follow.
        ASSERT_NE(button, nullptr) << c.name;
        // An unset dynamic property reads as an invalid QVariant, whose string is empty. That is
        // what the text button's empty expected role matches.
        EXPECT_EQ(button->property("buttonRole").toString(), c.role) << c.name;
        EXPECT_EQ(button->isFlat(), c.flat) << c.name;
        EXPECT_FALSE(button->icon().isNull()) << c.name;
    }
}

TEST_F(CourseSubmissionPagesTest, TheSubmissionPageTitlesItsAttemptAndNamesAnUnknownStatusAsItIs) {
    // The space and the slash in the id are deliberate: put into the path as they are, the slash
    // would split the id into two segments.
    Json submission = seededSubmission("sub 1/a", 2, "心得");
    // This status has no label of its own, so the page is expected to print the raw word in front
    // of the time instead of leaving a gap.
    submission["status"] = "ARCHIVED";
    submission["returnReason"] = "字数不足";
    seed(Json::array({submission}));
    auto* page = place(new CourseSubmissionPage(container(), 12, QStringLiteral("sub 1/a")));
    // The page reads its submission asynchronously. Once the title is there the other texts can be
    // checked without a further wait.
    ASSERT_TRUE(spinUntil([&] { return !texts(page, QStringLiteral("course-submission-title")).isEmpty(); }));
    EXPECT_EQ(texts(page, QStringLiteral("course-submission-title")), QStringList{"第一周心得 · 2026 春季 · 第 2 次"});
    // Only the start is compared, since the submission time follows the separator.
    EXPECT_TRUE(texts(page, QStringLiteral("course-submission-status")).first().startsWith("ARCHIVED · "));
    EXPECT_EQ(texts(page, QStringLiteral("course-submission-return-reason")), QStringList{"打回原因：字数不足"});
    // The id goes into the path encoded.
    EXPECT_FALSE(service().requests(QStringLiteral("GET"), QStringLiteral("/api/courses/12/submissions/sub%201%2Fa")).isEmpty());
}

// A submission reads one time wherever it is listed: its own page, the
// assignment's history and the term's history all write it at UTC+8.
TEST_F(CourseSubmissionPagesTest, OneSubmissionReadsTheSameTimeOnItsPageAndInBothHistories) {
    seed(Json::array({seededSubmission("sub-1", 1, "第一次")}));
    // The seeded 1767219180000 ms is 22:13 UTC on 31 December 2025. Eight hours later it is 06:13
    // on 1 January 2026, so a page that wrote UTC would show another day and year.
    const QString time = QStringLiteral("2026/1/1 06:13");
    // Collects the titles of the summary cards with the given object name. Both history pages put
    // the time in that title, while the submission page has it in its status line.
    auto cardTitles = [](const QWidget* page, const QString& name) {
        QStringList titles;
        for (const auto* card : page->findChildren<TavixRecordSummaryCard*>(name)) {
            titles << card->title();
        }
        return titles;
    };
    auto* submission = place(new CourseSubmissionPage(container(), 12, QStringLiteral("sub-1")));
    ASSERT_TRUE(spinUntil([&] { return !texts(submission, QStringLiteral("course-submission-status")).isEmpty(); }));
    EXPECT_EQ(texts(submission, QStringLiteral("course-submission-status")), QStringList{"成绩已公布 · " + time});
    // Each page is dropped before the next is placed, so the three are checked one at a time over
    // the same seeded submission.
    window_.reset();

    auto* assignment = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    ASSERT_TRUE(spinUntil([&] { return !cardTitles(assignment, QStringLiteral("course-assignment-submission")).isEmpty(); }));
    EXPECT_EQ(cardTitles(assignment, QStringLiteral("course-assignment-submission")), QStringList{time});
    window_.reset();

    auto* history = place(new CourseTermHistoryPage(container(), 12, 4, 31, QStringLiteral("正念入门")));
    ASSERT_TRUE(spinUntil([&] { return !cardTitles(history, QStringLiteral("course-term-history-entry")).isEmpty(); }));
    EXPECT_EQ(cardTitles(history, QStringLiteral("course-term-history-entry")), QStringList{time});
}

// Without a term name neither the title nor the compare choice shows an empty
// part between separators.
TEST_F(CourseSubmissionPagesTest, AnEntryWithoutATermNameLeavesNoEmptyPartInItsTitles) {
    // The key is erased rather than set to an empty string, so this covers a term name that was
    // never sent.
    Json first = seededSubmission("sub-1", 1, "第一次");
    first.erase("termName");
    Json second = seededSubmission("sub-2", 2, "第二次");
    second.erase("termName");
    // The window has to exist before the next line, because the body is given window_.get().
    window();
    auto* body = place(new CourseSubmissionBody(container(), window_.get(), CourseSubmission::fromJson(first)));
    EXPECT_EQ(texts(body, QStringLiteral("course-submission-title")), QStringList{"第一周心得 · 第 1 次"});
    // The button starts without a parent, since the choice needs it as a constructor argument. It
    // is made a child of the choice afterwards, and Qt then deletes it together with the choice.
    auto* compare = new QPushButton;
    auto* choice = place(new CourseCompareChoice(courseEntities<CourseSubmission>(Json::array({first, second})), compare, window_.get()));
    compare->setParent(choice);
    const auto* field = choice->findChild<CalendarSelectField*>(QStringLiteral("course-compare-field-1"));
    ASSERT_NE(field, nullptr);
    // With a term name the same label would read \"2026 春季 · 第 1 次\". Without one, the separator
    // has to go along with the name.
    EXPECT_EQ(field->shownLabel(), "第 1 次");
}

// Both seeded sides carry their form snapshot, which is what lets the page show two whole
// submissions instead of the difference cards.
TEST_F(CourseSubmissionPagesTest, TwoFullSubmissionsShowSideBySideWithTheChangedFieldMarked) {
    seed(Json::array({seededSubmission("sub-1", 1, "第一次"), seededSubmission("sub-2", 2, "第二次")}));
    auto* page = place(new CourseComparisonPage(container(), 12, QStringLiteral("sub-1"), QStringLiteral("sub-2")));
    ASSERT_TRUE(spinUntil([&] { return named(page, "course-comparison-full") != nullptr; }));
    const QList<CourseSubmissionBody*> bodies = page->findChildren<CourseSubmissionBody*>();
    ASSERT_EQ(bodies.size(), 2);
    // The chip is expected on both sides of the essay, \"第一次\" against \"第二次\", and on neither
    // side of the mood, which is \"平静\" in both.
    for (const CourseSubmissionBody* body : bodies) {
        EXPECT_NE(named(body, "tavix-answer-essay")->findChild<TavixStatusChip*>(), nullptr);
        EXPECT_EQ(named(body, "tavix-answer-mood")->findChild<TavixStatusChip*>(), nullptr);
    }
}

// One missing snapshot is enough: the right side still has its form, yet the page falls back to
// the cards for both.
TEST_F(CourseSubmissionPagesTest, ASideWithoutItsFormSnapshotShowsTheDifferenceCards) {
    Json left = seededSubmission("sub-1", 1, "第一次");
    left.erase("formSnapshot");
    seed(Json::array({left, seededSubmission("sub-2", 2, "第二次")}));
    auto* page = place(new CourseComparisonPage(container(), 12, QStringLiteral("sub-1"), QStringLiteral("sub-2")));
    ASSERT_TRUE(spinUntil([&] { return named(page, "course-comparison-differences") != nullptr; }));
    // No full body may be left on the page, not even for the side that could be drawn in full.
    EXPECT_TRUE(page->findChildren<CourseSubmissionBody*>().isEmpty());
    // The labels are still readable ones, although the left submission no longer brings a form
    // that names its fields.
    EXPECT_EQ(texts(page, QStringLiteral("course-difference-label")), (QStringList{"心得", "心情"}));
    QStringList values;
    for (const TavixDifferenceValueBox* box : page->findChildren<TavixDifferenceValueBox*>()) {
        values << box->text();
    }
    // The boxes come field by field, left value before right. The unchanged mood is listed too, so
    // the cards are not limited to fields that differ.
    EXPECT_EQ(values, (QStringList{"第一次", "第二次", "平静", "平静"}));
    EXPECT_EQ(texts(page, QStringLiteral("course-comparison-term")), (QStringList{"2026 春季", "2026 春季"}));
}

TEST_F(CourseSubmissionPagesTest, AComparisonWithoutItsSidesShowsTheDataError) {
    seed(Json::array({seededSubmission("sub-1", 1, "第一次")}));
    // The scripted answer takes the place of the service's own comparison. Its left side is an
    // empty object and its right side is missing, although the request itself succeeds.
    service().script({.path = QStringLiteral("/api/courses/12/submissions/compare"),
                      .envelope = Envelope{.data = {{"left", Json::object()}, {"fields", Json::array()}}}});
    auto* page = place(new CourseComparisonPage(container(), 12, QStringLiteral("sub-1"), QStringLiteral("sub-2")));
    // An answer without usable sides has to end in the error view rather than in an empty
    // comparison.
    ASSERT_TRUE(spinUntil([&] { return named(page, "course-comparison-error") != nullptr; }));
}

// The limit is inclusive: 900 stands side by side and 899 does not. The other two widths check
// points well away from the edge.
TEST(CourseSideBySide, StandsSideBySideFromNineHundredWide) {
    struct Case {
        int width;
        bool sideBySide;
    };
    for (const Case c : {Case{900, true}, Case{899, false}, Case{1180, true}, Case{320, false}}) {
        CourseSideBySide view(new QWidget, new QWidget);
        view.resize(c.width, 400);
        // Qt holds back the resize event of a hidden widget until it is shown, so the arrangement
        // is asked for only after this call.
        view.show();
        EXPECT_EQ(view.sideBySide(), c.sideBySide) << c.width;
    }
}

// The history of other terms is a switch: a press reads every term's
// submissions, and the switch shows on only once they are shown.
TEST_F(CourseSubmissionPagesTest, TheOtherTermsSwitchShowsEveryTermsSubmissionsOnceRead) {
    // This submission belongs to the same assignment 7 but to term 30. The page is opened on term
    // 31, so it must stay out of sight until the switch is on.
    Json other = seededSubmission("sub-3", 1, "上一期");
    other["termId"] = 30;
    other["termName"] = "2025 秋季";
    seed(Json::array({seededSubmission("sub-1", 1, "第一次"), other}));
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    // Counts only the cards that would be seen when the page is shown, because a lookup by name
    // also finds cards that are hidden.
    const auto visibleCards = [&] {
        int count = 0;
        for (const QWidget* card : page->findChildren<QWidget*>(QStringLiteral("course-assignment-submission"))) {
            count += card->isVisibleTo(page) ? 1 : 0;
        }
        return count;
    };
    // The switch is looked up again at each use and hidden ones are skipped, so the test does not
    // hold on to a pointer across a rebuild of the page.
    const auto allTerms = [&]() -> AppSwitch* {
        for (AppSwitch* view : page->findChildren<AppSwitch*>(QStringLiteral("course-assignment-all-terms"))) {
            if (view->isVisibleTo(page)) {
                return view;
            }
        }
        return nullptr;
    };
    // Waits for the switch and the single card of term 31 together, so that the press below acts
    // on a page that has finished its first read.
    ASSERT_TRUE(spinUntil([&] { return allTerms() && visibleCards() == 1; }));
    EXPECT_FALSE(allTerms()->isChecked());
    EXPECT_EQ(texts(page, QStringLiteral("course-assignment-all-terms-label")), QStringList{"包含本作业其他期次"});
    QTest::mouseClick(allTerms(), Qt::LeftButton);
    // All three conditions are checked in one pass of the loop: both cards visible, a switch
    // present and that switch on.
    ASSERT_TRUE(spinUntil([&] { return visibleCards() == 2 && allTerms() && allTerms()->isChecked(); }));
    EXPECT_TRUE(page->controller()->state().allTerms);
}

// The choice enables or disables the compare button it was given, and the test follows that button
// through three states: two different submissions, the same one twice, then two different ones
// again.
TEST_F(CourseSubmissionPagesTest, TheCompareChoiceRefusesTheSameSubmissionTwice) {
    window();
    const Json shown = Json::array({seededSubmission("sub-1", 1, "a"), seededSubmission("sub-2", 2, "b")});
    auto* compare = new QPushButton;
    auto* choice = place(new CourseCompareChoice(courseEntities<CourseSubmission>(shown), compare, window_.get()));
    compare->setParent(choice);
    // Before anything is chosen, the two sides take the submissions in the order of the list.
    EXPECT_EQ(choice->first(), "sub-1");
    EXPECT_EQ(choice->second(), "sub-2");
    EXPECT_TRUE(compare->isEnabled());
    // Side 2 now names sub-1 as side 1 does, and a comparison of a submission with itself is not
    // offered.
    choice->choose(2, QStringLiteral("sub-1"));
    EXPECT_FALSE(compare->isEnabled());
    runPendingEvents();  // the fields of the earlier choice are gone
    const auto* field = choice->findChild<CalendarSelectField*>(QStringLiteral("course-compare-field-2"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->shownLabel(), "2026 春季 · 第 1 次");
    // The pair becomes sub-2 and sub-1. It is the reverse of the starting order, which is allowed
    // because only equality blocks the button.
    choice->choose(1, QStringLiteral("sub-2"));
    EXPECT_TRUE(compare->isEnabled());
}

TEST_F(CourseSubmissionPagesTest, TheAssignmentPageOffersTheComparisonAndResubmissionsFromItsHistory) {
    seed(Json::array({seededSubmission("sub-1", 1, "第一次"), seededSubmission("sub-2", 2, "第二次")}));
    changeCourses([](Json& courses) {
        // The first opportunity points at attempt 2 of the seeded history and has a deadline. The
        // second names sub-9, which is not in the history, and has no deadline, so both of its
        // values need a placeholder.
        courses["assignments"][0]["termContexts"][0]["resubmissionOpportunities"] =
            Json::array({Json{{"sourceSubmissionId", "sub-2"}, {"effectiveDeadlineAt", 1767219180000}},
                         Json{{"sourceSubmissionId", "sub-9"}}});
    });
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    // The compare button is expected here because the term has two submissions. Waiting for it
    // also shows that the history has been read, which the rows need to find their attempt number.
    ASSERT_TRUE(spinUntil([&] { return named(page, "course-assignment-compare") != nullptr; }));
    QStringList rows;
    for (const QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("course-assignment-resubmission"))) {
        rows << tile->findChild<QLabel*>(QStringLiteral("course-tile-title"))->text() + " / " +
                    tile->findChild<QLabel*>(QStringLiteral("course-tile-subtitle"))->text();
    }
    // sub-2 resolves to \"第 2 次\" and its deadline is written at UTC+8 like the submission times.
    // For sub-9 the attempt becomes a dash and the deadline \"未设置\".
    EXPECT_EQ(rows, (QStringList{"可用打回补交机会 · 来源第 2 次 / 有效至 2026/1/1 06:13",
                                 "可用打回补交机会 · 来源第 — 次 / 有效至 未设置"}));
    const auto* term = page->findChild<CalendarSelectField*>(QStringLiteral("course-assignment-term"));
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->shownLabel(), "2026 春季");
}

TEST_F(CourseSubmissionPagesTest, ChoosingAnotherTermKeepsTheDraftUnderTheOldTermAndReadsTheNewOne) {
    changeCourses([](Json& courses) {
        // The term and its context are copied into values of their own before they are changed and
        // appended, so the original entries of term 31 stay as they were.
        Json summer = courses["terms"][0];
        summer["termId"] = 32;
        summer["termName"] = "2026 夏季";
        courses["terms"].push_back(summer);
        Json second = courses["assignments"][0]["termContexts"][0];
        second["termId"] = 32;
        second["termName"] = "2026 夏季";
        // Closing submission for term 32 gives the page a visible sign, the closed notice, that it
        // has moved to the new term.
        second["canSubmit"] = false;
        courses["assignments"][0]["termContexts"].push_back(second);
    });
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    ASSERT_TRUE(spinUntil([&] { return named(page, "course-assignment-form") != nullptr; }));
    // Hands the controller an edit without any explicit save, so whatever is kept later must have
    // been stored by the controller itself.
    page->controller()->changed(Json{{"essay", "春季的心得"}});
    // Waiting for the change of term to finish matters, because the drafts are read from the
    // repository right after it.
    await(page->controller()->chooseTerm(32));
    EXPECT_EQ(page->controller()->state().term, 32);
    ASSERT_TRUE(spinUntil([&] { return !texts(page, QStringLiteral("course-assignment-closed")).isEmpty(); }));
    const std::shared_ptr<CoursesRepository> repository = container().read(coursesRepositoryProvider);
    // The draft key is made of course, assignment and term, so terms 31 and 32 have separate
    // drafts of the same assignment.
    const std::optional<Json> kept = await(repository->draft(assignmentKey(12, 7, 31)));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["answers"]["essay"], "春季的心得");
    // The spring text must not turn up under the term that was just opened.
    EXPECT_FALSE(await(repository->draft(assignmentKey(12, 7, 32))));
    EXPECT_EQ(page->findChild<CalendarSelectField*>(QStringLiteral("course-assignment-term"))->shownLabel(), "2026 夏季");
}

// Checks the mapping from a read's state to list entries without a page. A state without
// submissions still gives exactly one entry, so the list has a row to show for it.
TEST(CourseTermHistoryEntries, NameTheStateOrOneRowPerSubmission) {
    using History = AsyncValue<std::vector<CourseSubmission>>;
    struct Case {
        History history;
        QStringList keys;
    };
    // The last case gives b before a and expects them back in that order, which shows that the
    // entries follow the answer and are not sorted by id.
    const Case cases[] = {
        {History::loading(), {"loading"}},
        {History::error(std::make_exception_ptr(std::runtime_error("offline"))), {"error"}},
        {History::data({}), {"empty"}},
        {History::data(courseEntities<CourseSubmission>(
             Json::array({Json{{"submissionId", "b"}}, Json{{"submissionId", "a"}}}))),
         {"submission:b", "submission:a"}},
    };
    for (const Case& c : cases) {
        QStringList keys;
        for (const CourseListEntry& entry : courseTermHistoryEntries(c.history)) {
            keys << entry.key;
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(CourseSubmissionPagesTest, TheTermHistoryListsEverySubmissionOfTheTermWithItsAssignment) {
    // The second submission moves to assignment 8 but stays in term 31, so the page has to gather
    // by term and not by assignment.
    Json other = seededSubmission("sub-2", 1, "另一份");
    other["assignmentId"] = 8;
    other["assignmentName"] = "第二周心得";
    seed(Json::array({seededSubmission("sub-1", 1, "第一次"), other}));
    auto* page = place(new CourseTermHistoryPage(container(), 12, 4, 31, QStringLiteral("正念入门 · 第一阶 · 2026 春季")));
    // The tester is attached before the first read ends, so it watches the rows change from
    // loading to data. In Fatal mode a broken model signal or index aborts the run at once.
    QAbstractItemModelTester tester(page->list()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(spinUntil([&] { return page->list()->model()->keys() == QStringList{"submission:sub-1", "submission:sub-2"}; }));
    // The model can have its rows before the view has made their cards, so the widgets get a wait
    // of their own.
    ASSERT_TRUE(spinUntil([&] { return page->findChildren<QWidget*>(QStringLiteral("course-term-history-entry")).size() == 2; }));
    QStringList subtitles;
    for (const auto* card : page->findChildren<TavixRecordSummaryCard*>(QStringLiteral("course-term-history-entry"))) {
        subtitles << card->subtitle();
    }
    // The order in which child widgets are found need not be the order of the rows, so the
    // subtitles are sorted first. Row order is already covered by the keys above.
    subtitles.sort();
    EXPECT_EQ(subtitles, (QStringList{"第一周心得", "第二周心得"}));

    // Clearing the service alone changes nothing on the page. The refresh reads again, and the two
    // rows give way to the single \"empty\" entry.
    seed(Json::array());
    await(page->refresh());
    EXPECT_EQ(page->list()->model()->keys(), QStringList{"empty"});
}

// Both sides mark the changed field with the same pill, also when another page
// was shown before: the chips once lost their padding there.
TEST_F(CourseSubmissionPagesTest, BothSidesMarkTheChangedFieldWithTheSamePillAfterAnotherPage) {
    const Json published{{"gradeId", 91}, {"score", 8}, {"status", "PUBLISHED"}, {"source", "AI"},
                         {"aiInvocationId", "inv-3"}, {"comment", "观察细致"}};
    const Json earlier{{"gradeId", 90}, {"score", 6}, {"status", "SUPERSEDED"}, {"comment", "字数略少。"}};
    // Only the second submission gets grades, a timeline and an origin, so the page shown first
    // has plenty to draw and the two compared sides differ in more than their essay.
    Json second = seededSubmission("sub-2", 2, "第二次");
    second["currentPublishedGrade"] = published;
    second["resubmissionOf"] = "sub-1";
    second["gradeTimeline"] = Json::array({earlier, published});
    seed(Json::array({seededSubmission("sub-1", 1, "第一次"), second}));
    window(AppThemePreset::classicLight, {900, 1000});
    // This page only has to be shown and taken down again. What is measured comes from the
    // comparison page placed after it.
    place(new CourseSubmissionPage(container(), 12, QStringLiteral("sub-2")));
    ASSERT_TRUE(spinUntil([&] { return window_->findChild<QWidget*>(QStringLiteral("course-submission-grade")) != nullptr; }));
    EXPECT_TRUE(viewsSettled());
    window_.reset();
    // Lets deletions that are still queued run before the second window is made, so the first page
    // is really gone by then.
    runPendingEvents();

    window(AppThemePreset::classicLight, {1240, 900});
    auto* page = place(new CourseComparisonPage(container(), 12, QStringLiteral("sub-1"), QStringLiteral("sub-2")));
    ASSERT_TRUE(spinUntil([&] { return named(page, "course-comparison-full") != nullptr; }));
    EXPECT_TRUE(viewsSettled());
    const QList<TavixStatusChip*> chips = page->findChildren<TavixStatusChip*>();
    // Two is one chip per side, both on the essay. The grade that only the second side has must
    // not add another.
    ASSERT_EQ(chips.size(), 2);
    for (const TavixStatusChip* chip : chips) {
        const QFontMetrics metrics(chip->font());
        // The expected size follows from the chip's own font: the text plus 20 across and 10 down.
        // A chip without its padding would come out at the bare text size.
        EXPECT_EQ(chip->size(), QSize(metrics.horizontalAdvance(chip->text()) + 20, metrics.height() + 10));
    }
}

}  // namespace
}  // namespace verdane::test
