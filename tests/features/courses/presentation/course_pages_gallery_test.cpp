// Renders the course pages to <build>/gallery/courses-*.png in the classic
// light and dark and the liquid-glass light presets.
#include "features/courses/presentation/pages/course_assignment_page.h"
#include "features/courses/presentation/pages/course_credits_page.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/pages/practice_courses_page.h"
#include "tests/features/courses/presentation/course_pages_fixture.h"
#include "tests/support/gallery.h"

namespace verdane::test {
namespace {

const std::pair<AppThemePreset, const char*> coursePresets[] = {{AppThemePreset::classicLight, "light"},
                                                                {AppThemePreset::classicDark, "dark"},
                                                                {AppThemePreset::liquidGlassLight, "glass"}};

class CoursePagesGalleryTest : public CoursePagesTest {
protected:
    void shoot(AppThemePreset preset, const QString& name, const std::function<QWidget*()>& build, const char* readyKey) {
        window(preset, {900, 1000});
        QWidget* view = place(build());
        EXPECT_TRUE(spinUntil([&] { return view->findChild<QWidget*>(QString::fromLatin1(readyKey)) != nullptr; }, 8000))
            << name.toStdString();
        EXPECT_TRUE(viewsSettled()) << name.toStdString();
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/courses-") + name + QStringLiteral(".png")));
        window_.reset();
        runPendingEvents();
    }
};

TEST_F(CoursePagesGalleryTest, RendersTheCoursePages) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    const Json term{{"courseId", 12}, {"courseName", "正念入门"}, {"stageId", 4}, {"stageName", "第一阶"},
                    {"termId", 31}, {"termName", "2026 春季"}};
    for (const auto& [preset, suffix] : coursePresets) {
        const QString s = QString::fromLatin1(suffix);
        shoot(preset, QStringLiteral("home-") + s, [this] { return new PracticeCoursesPage(container()); }, "practice-course");
        shoot(preset, QStringLiteral("course-") + s,
              [this, term] { return new CourseDetailPage(container(), term); }, "course-stage");
        shoot(preset, QStringLiteral("term-") + s,
              [this, term] { return new CourseTermPage(container(), term, term); }, "course-term-assignment");
        shoot(preset, QStringLiteral("assignment-") + s,
              [this] { return new CourseAssignmentPage(container(), 12, 4, 7, 31); }, "course-assignment-send");
        shoot(preset, QStringLiteral("credits-") + s, [this] { return new CourseCreditsPage(container()); }, "credits-course");
        shoot(preset, QStringLiteral("course-credits-") + s,
              [this] { return new CourseCreditsPage(container(), 12); }, "course-credits-stage");
        shoot(preset, QStringLiteral("ledger-") + s, [this] { return new CreditLedgerPage(container()); },
              "credit-ledger-entry");
    }
}

}  // namespace
}  // namespace verdane::test
