// Renders the course-service pages to <build>/gallery/course-services-*.png
// for a reviewer, against the test service's seeded account, in the classic
// light and dark presets: service points, team summaries and the editor, the
// AI report and its history, the AI consents with a quote, and a course
// summary with its images, the image page and the poster.
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/application/course_summary_providers.h"
#include "features/course_services/presentation/pages/ai_feedback_history_page.h"
#include "features/course_services/presentation/pages/ai_feedback_page.h"
#include "features/course_services/presentation/pages/course_ai_consent_pages.h"
#include "features/course_services/presentation/pages/course_summary_pages.h"
#include "features/course_services/presentation/pages/course_summary_poster_page.h"
#include "features/course_services/presentation/pages/service_points_page.h"
#include "features/course_services/presentation/pages/team_summaries_page.h"
#include "features/course_services/presentation/pages/team_summary_page.h"
#include "features/course_services/presentation/widgets/course_summary_document.h"
#include "tests/support/gallery.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Pairs each theme with the label that ends its picture's file name, and render() goes through the
// pairs for every page. A test hands render() a function that builds the page and another that
// tells when its data has arrived; only then is the window grabbed and saved. Readiness is judged
// by named widgets, by controller state or by the image providers, because the pages fill in
// asynchronously. The last test also exports a poster page directly, without a window.
const std::pair<AppThemePreset, const char*> kCourseServicePresets[] = {{AppThemePreset::classicLight, "light"},
                                                                        {AppThemePreset::classicDark, "dark"}};

class CourseServicesGallery : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no page is rendered
        // without a folder to save it in.
        ASSERT_FALSE(galleryFolder().isEmpty());
    }
    // `build` makes the page; `ready` says when it shows what it is for.
    template <typename Build, typename Ready>
    void render(const QString& name, QSize size, Build build, Ready ready) {
        // The page is built anew for each preset, inside a window already published with that
        // theme. For the name "poster" the files are course-services-poster-light.png and
        // course-services-poster-dark.png.
        for (const auto& [preset, label] : kCourseServicePresets) {
            ThemedWindow window(preset, size);
            publishApp(&window.widget);
            QWidget* page = build();
            page->setParent(&window.widget);
            page->resize(size);
            page->show();
            // Not fatal: a page that never becomes ready is still saved, and the picture shows
            // what it was stuck on.
            EXPECT_TRUE(spinUntil([&] { return ready(page); })) << name.toStdString();
            EXPECT_TRUE(viewsSettled());
            // save() returns false when the file cannot be written, so a missing picture fails the
            // test.
            EXPECT_TRUE(window.widget.grab().save(
                QDir(galleryFolder()).filePath(QStringLiteral("course-services-%1-%2.png").arg(name, QLatin1String(label)))));
            delete page;
        }
    }
    // True as soon as the widget exists, whether or not it is visible or has its final size;
    // render() waits for the views to settle after this.
    static bool has(QWidget* page, const char* name) { return page->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr; }
    // Asks the provider in the container, not the page, whether the image has been read. The
    // summary is fixed to cs-1, the one these tests show.
    bool imageRead(const char* imageId) {
        return container().read(courseSummaryImageProvider(courseSummaryImageKey(imageId, "cs-1")))->state().hasValue();
    }
};

TEST_F(CourseServicesGallery, ServicePointsAndTeamSummaries) {
    render(QStringLiteral("service-points"), {800, 900}, [&] { return new ServicePointsPage(container()); },
           [](QWidget* page) { return has(page, "service-points-entry-e-3") && has(page, "service-points-value"); });
    render(QStringLiteral("team-summaries"), {860, 900}, [&] { return new TeamSummariesPage(container()); },
           [](QWidget* page) { return has(page, "team-summary-card-7-31") && has(page, "team-summary-history-ts-reviewed"); });
    // Fetched once and shared by both presets. The editor is opened from the first available
    // entry, so the seeded account must have at least one.
    const std::vector<Json> entries = await(container().read(courseServiceRepositoryProvider)->available());
    render(QStringLiteral("team-summary-editor"), {860, 1100},
           [&] { return new TeamSummaryPage(container(), TeamSummaryAvailable::fromJson(entries[0]), std::nullopt); },
           [](QWidget* page) { return has(page, "team-summary-form"); });
    // The other way to open the page: no available entry, but the id of a summary that already
    // exists, which leads to the submitted view instead of the form.
    render(QStringLiteral("team-summary-reviewed"), {860, 1100},
           [&] { return new TeamSummaryPage(container(), std::nullopt, QStringLiteral("ts-reviewed")); },
           [](QWidget* page) { return has(page, "team-summary-submitted"); });
}

TEST_F(CourseServicesGallery, AiReports) {
    render(QStringLiteral("ai-feedback"), {800, 900},
           [&] { return AiFeedbackPage::forInvocation(container(), QStringLiteral("inv-course-1")); },
           [](QWidget* page) { return static_cast<AiFeedbackPage*>(page)->controller()->state().target.has_value(); });
    // The account is expected to have no reports in its history, so the empty state is what gets
    // pictured.
    render(QStringLiteral("ai-feedback-history"), {800, 700}, [&] { return new AiFeedbackHistoryPage(container()); },
           [](QWidget* page) { return has(page, "ai-feedback-history-empty"); });
}

TEST_F(CourseServicesGallery, AiConsents) {
    render(QStringLiteral("ai-consents"), {950, 700}, [&] { return new CourseAiConsentsPage(container()); },
           [](QWidget* page) { return has(page, "course-ai-consent-c-essay"); });
    render(QStringLiteral("ai-consent-quote"), {720, 1000},
           [&] { return new CourseAiConsentPage(container(), QStringLiteral("c-essay")); },
           [](QWidget* page) {
               // This check also drives the page. spinUntil calls it repeatedly, and once the
               // consent has loaded it asks for the quote. The tests on quote and busy keep it
               // from asking again while a request is running or after a quote has come.
               CourseAiConsentController* controller = static_cast<CourseAiConsentPage*>(page)->controller();
               if (!controller->state().quote && !controller->state().busy && controller->state().consent) {
                   controller->getQuote().then([] {});
               }
               return has(page, "course-ai-consent-quote");
           });
}

TEST_F(CourseServicesGallery, CourseSummary) {
    render(QStringLiteral("summaries"), {960, 700}, [&] { return new CourseSummariesPage(container(), 12, 31); },
           [](QWidget* page) { return has(page, "course-summary-card-cs-1"); });
    render(QStringLiteral("summary"), {960, 2400}, [&] { return new CourseSummaryDetailPage(container(), QStringLiteral("cs-1")); },
           [&](QWidget* page) {
               // The document widget alone is not enough, as its images are read separately;
               // waiting for all three keeps placeholders out of the picture.
               return has(page, "course-summary-document") && imageRead("img-1") && imageRead("img-2") && imageRead("cert");
           });
    render(QStringLiteral("summary-image"), {800, 700},
           [&] { return new CourseSummaryImagePage(container(), "cs-1", "img-1", "Report image 1"); },
           [&](QWidget*) { return imageRead("img-1"); });
}

TEST_F(CourseServicesGallery, SummaryPoster) {
    // Loaded before rendering because the poster page takes a finished summary, and the same one
    // serves the three poster pages built here.
    const CourseSummary summary =
        CourseSummary::fromJson(await(container().read(courseServiceRepositoryProvider)->courseSummary(QStringLiteral("cs-1"))));
    render(QStringLiteral("poster"), {1000, 900},
           [&] { return new CourseSummaryPosterPage(container(), "Your spring practice", "Foundations · Spring term", summary); },
           [](QWidget* page) { return static_cast<CourseSummaryPosterPage*>(page)->document() != nullptr; });
    // Never shown and given no window: its document must be there right after construction, and
    // the export must not depend on a visible page.
    CourseSummaryPosterPage poster(container(), "Your spring practice", "Foundations · Spring term", summary);
    ASSERT_TRUE(poster.document());
    const QByteArray png = poster.document()->png(0, poster.pageLabel(), std::nullopt);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // The exported page has its own fixed size, unrelated to the 1000 by 900 window used above.
    EXPECT_EQ(image.size(), QSize(1080, 1620));
    EXPECT_TRUE(image.save(QDir(galleryFolder()).filePath(QStringLiteral("course-services-poster-page-1.png"))));
}

}  // namespace
}  // namespace verdane::test
