// Renders the course pages to <build>/gallery/courses-*.png in the classic
// light and dark and the liquid-glass light presets.
#include "core/database/account_document_store.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/pages/course_assignment_page.h"
#include "features/courses/presentation/pages/course_comparison_page.h"
#include "features/courses/presentation/pages/course_submission_page.h"
#include "features/courses/presentation/pages/course_term_history_page.h"
#include "features/courses/presentation/pages/course_credits_page.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/pages/practice_courses_page.h"
#include "tests/features/courses/course_account_documents.h"
#include "tests/features/courses/presentation/course_pages_fixture.h"
#include "tests/support/gallery.h"

namespace verdane::test {
namespace {

// The second member becomes the end of the picture's file name, so the home page in classicDark is
// saved as courses-home-dark.png. Both tests loop over this table. The suffixes must differ, or a
// later preset would overwrite the picture of an earlier one.
const std::pair<AppThemePreset, const char*> coursePresets[] = {{AppThemePreset::classicLight, "light"},
                                                                {AppThemePreset::classicDark, "dark"},
                                                                {AppThemePreset::liquidGlassLight, "glass"}};

class CoursePagesGalleryTest : public CoursePagesTest {
protected:
    // The page comes as a callback because the window has to exist in the right preset and size
    // before the page is built. The checks are EXPECTs, not ASSERTs, so a page that never shows
    // readyKey fails by name but is still saved and the loop goes on to the next picture.
    void shoot(AppThemePreset preset, const QString& name, const std::function<QWidget*()>& build, const char* readyKey,
               QSize size = {900, 1000}) {
        window(preset, size);
        QWidget* view = place(build());
        EXPECT_TRUE(spinUntil([&] { return view->findChild<QWidget*>(QString::fromLatin1(readyKey)) != nullptr; }, 8000))
            << name.toStdString();
        EXPECT_TRUE(viewsSettled()) << name.toStdString();
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/courses-") + name + QStringLiteral(".png")));
        // The window goes before the pending events run, so events left by its teardown are
        // handled before the next shoot opens a window.
        window_.reset();
        runPendingEvents();
    }
};

TEST_F(CoursePagesGalleryTest, RendersTheCoursePages) {
    // With an empty folder the path built in shoot would begin with "/courses-", at the root of
    // the file system.
    ASSERT_FALSE(galleryFolder().isEmpty());
    // One flat object serves both Course::fromJson and CourseTerm::fromJson, so the pages below
    // agree on course 12, stage 4 and term 31.
    const Json term{{"courseId", 12}, {"courseName", "正念入门"}, {"stageId", 4}, {"stageName", "第一阶"},
                    {"termId", 31}, {"termName", "2026 春季"}};
    for (const auto& [preset, suffix] : coursePresets) {
        const QString s = QString::fromLatin1(suffix);
        shoot(preset, QStringLiteral("home-") + s, [this] { return new PracticeCoursesPage(container()); }, "practice-course");
        shoot(preset, QStringLiteral("course-") + s,
              [this, term] { return new CourseDetailPage(container(), Course::fromJson(term)); }, "course-stage");
        shoot(preset, QStringLiteral("term-") + s,
              [this, term] {
                  return new CourseTermPage(container(), Course::fromJson(term), CourseTerm::fromJson(term));
              }, "course-term-assignment");
        // The ids are course, stage, assignment and term, in that order; all four are plain
        // numbers, so a swap would still compile.
        shoot(preset, QStringLiteral("assignment-") + s,
              [this] { return new CourseAssignmentPage(container(), 12, 4, 7, 31); }, "course-assignment-send");
        shoot(preset, QStringLiteral("credits-") + s, [this] { return new CourseCreditsPage(container()); }, "credits-course");
        // With a course id the credits page shows that course's stages; without one, as in the
        // shot above, it lists the courses.
        shoot(preset, QStringLiteral("course-credits-") + s,
              [this] { return new CourseCreditsPage(container(), 12); }, "course-credits-stage");
        shoot(preset, QStringLiteral("ledger-") + s, [this] { return new CreditLedgerPage(container()); },
              "credit-ledger-entry");
    }
}

Json gallerySubmission(const std::string& id, int attempt, const std::string& essay, const Json& extra) {
    // The answers use the fieldKeys of the snapshot, essay and mood. Attempt 1 is dated one day
    // after the base time and attempt 2 two days after; the LL suffix makes the product 64-bit,
    // since 25 days in milliseconds would already overflow a 32-bit int.
    Json submission{{"submissionId", id},
                    {"courseId", 12},
                    {"stageId", 4},
                    {"termId", 31},
                    {"termName", "2026 春季"},
                    {"assignmentId", 7},
                    {"assignmentName", "第一周心得"},
                    {"attemptNo", attempt},
                    {"status", "GRADED"},
                    {"submittedAt", 1767219180000 + attempt * 86400000LL},
                    {"formSnapshot",
                     {{"schemaVersion", 1},
                      {"fields", Json::array({Json{{"fieldKey", "essay"}, {"label", "心得"}, {"type", "LONG_TEXT"}},
                                              Json{{"fieldKey", "mood"}, {"label", "心情"}, {"type", "SHORT_TEXT"}}})}}},
                    {"answers", {{"essay", essay}, {"mood", "平静"}}}};
    // Keys in extra replace those of the base, so sub-1 ends as RETURNED instead of GRADED. The
    // merge is not recursive: a nested object given in extra replaces the whole one.
    submission.update(extra);
    return submission;
}

// The submission, comparison and history pages over two graded attempts, and
// the assignment page with a journaled request before and after a refusal.
TEST_F(CoursePagesGalleryTest, RendersTheSubmissionPages) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    // Used twice for sub-2, as its current grade and as the last entry of its timeline, so both
    // places show the same grade 91.
    const Json published{{"gradeId", 91}, {"score", 8}, {"status", "PUBLISHED"}, {"source", "AI"},
                         {"aiInvocationId", "inv-3"}, {"comment", "观察细致，**第二段**可以再具体一些。"}};
    const Json earlier{{"gradeId", 90}, {"score", 6}, {"status", "SUPERSEDED"}, {"comment", "字数略少。"}};
    changeCourses([&](Json& courses) {
        courses["submissions"] = Json::array(
            {gallerySubmission("sub-1", 1, "早晨练习时注意到呼吸变慢。", Json{{"status", "RETURNED"}, {"returnReason", "字数不足"}}),
             gallerySubmission("sub-2", 2, "早晨练习时注意到呼吸变慢，晚上也更容易入睡。",
                               Json{{"resubmissionOf", "sub-1"}, {"currentPublishedGrade", published},
                                    {"gradeTimeline", Json::array({earlier, published})}})});
        // The opportunity points back at sub-1, and its deadline is five days after the base time,
        // three days later than sub-2 was handed in.
        courses["assignments"][0]["termContexts"][0]["resubmissionOpportunities"] =
            Json::array({Json{{"sourceSubmissionId", "sub-1"}, {"effectiveDeadlineAt", 1767219180000 + 5 * 86400000LL}}});
    });
    const std::shared_ptr<CoursesRepository> repository = container().read(coursesRepositoryProvider);
    const Json body{{"requestId", "77777777-7777-4777-8777-777777777777"}, {"termId", 31}, {"assignmentRevision", 3},
                    {"answers", {{"essay", "上次没送到的心得"}}}};
    for (const auto& [preset, suffix] : coursePresets) {
        const QString s = QString::fromLatin1(suffix);
        shoot(preset, QStringLiteral("submission-") + s,
              [this] { return new CourseSubmissionPage(container(), 12, QStringLiteral("sub-2")); }, "course-submission-grade");
        shoot(preset, QStringLiteral("comparison-") + s,
              [this] { return new CourseComparisonPage(container(), 12, QStringLiteral("sub-1"), QStringLiteral("sub-2")); },
              "course-comparison-full", {1240, 900});
        shoot(preset, QStringLiteral("term-history-") + s,
              [this] { return new CourseTermHistoryPage(container(), 12, 4, 31, QStringLiteral("正念入门 · 第一阶 · 2026 春季")); },
              "course-term-history-entry");
        // This shot and the two journal shots build the same page with the same ids; what differs
        // is the stored record. It has to come before the first put, while there is no pending
        // request.
        shoot(preset, QStringLiteral("assignment-history-") + s,
              [this] { return new CourseAssignmentPage(container(), 12, 4, 7, 31); }, "course-assignment-compare");
        await(courseAccountDocuments(container(), QStringLiteral("u1"))->put(kCoursePendingSubmissions, assignmentKey(12, 7, 31),
                                       Json{{"body", body}, {"formSchema", Json::object()}, {"sends", 1}}));
        shoot(preset, QStringLiteral("assignment-pending-") + s,
              [this] { return new CourseAssignmentPage(container(), 12, 4, 7, 31); }, "course-assignment-pending");
        // Written under the same key with the same body, now with a refusedCode. That code is what
        // turns the pending notice of the shot before into the offer to give up.
        await(courseAccountDocuments(container(), QStringLiteral("u1"))->put(kCoursePendingSubmissions, assignmentKey(12, 7, 31),
                                       Json{{"body", body}, {"formSchema", Json::object()}, {"sends", 1},
                                            {"refusedCode", "COURSE_ASSIGNMENT_SUBMISSION_LIMIT_REACHED"}}));
        shoot(preset, QStringLiteral("assignment-rejected-") + s,
              [this] { return new CourseAssignmentPage(container(), 12, 4, 7, 31); }, "course-assignment-give-up");
        // Without this the next preset would start with the refused record still stored, and its
        // assignment-history picture would no longer show the page without a pending request.
        await(courseAccountDocuments(container(), QStringLiteral("u1"))->remove(kCoursePendingSubmissions, assignmentKey(12, 7, 31)));
    }
}

}  // namespace
}  // namespace verdane::test
