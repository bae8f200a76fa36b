#include "features/courses/presentation/pages/practice_courses_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/application/service_points_provider.h"
#include "features/profile/presentation/widgets/profile_points_card.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

QString practiceCourseSubtitle(const QWidget* context, const Json& course) {
    if (course.value("status", Json()) == "ARCHIVED") {
        return appInlineText(context, "已归档 · 查看本人历史", "已歸檔 · 查看本人歷史", "Archived · view your history");
    }
    if (course.value("participationValid", Json()) == true) {
        return appInlineText(context, "已参加", "已參加", "Participated");
    }
    if (course.value("hasHistory", Json()) == true) {
        return appInlineText(context, "历史记录", "歷史記錄", "History");
    }
    return appInlineText(context, "尚未参加", "尚未參加", "Not enrolled");
}

QCoro::Task<bool> practiceReadSettled(std::shared_ptr<CourseRead> read) {
    auto settling = read->settled();
    co_return co_await std::move(settling);
}

}  // namespace

PracticeCoursesPage::PracticeCoursesPage(ProviderContainer& container, std::function<qint64()> now, QWidget* parent)
    : QWidget(parent), container_(container), now_(now ? std::move(now) : std::function<qint64()>(courseNowMs)) {
    setObjectName(QStringLiteral("practice-courses-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new CoursePageColumn(1050);
    layout->addWidget(page_);
    if (auto* area = page_->findChild<QScrollArea*>(QStringLiteral("course-page-scroll"))) {
        new AppPullToRefresh(area, [this] { return refresh(); });
    }
    for (const auto* provider : {&myCoursesProvider, &currentCourseTermsProvider}) {
        watches_.push_back(container_.listen(*provider, [this] { render(); }));
    }
    watches_.push_back(container_.listen(currentUserProfileProvider, [this] { render(); }));
    watches_.push_back(container_.listen(servicePointsProvider, [this] { render(); }));
    render();
}

void PracticeCoursesPage::render() {
    page_->clear();
    QVBoxLayout* column = page_->column();
    column->addWidget(balancesCard());
    column->addWidget(courseTile({.objectName = QStringLiteral("practice-checkins-entry"),
                                  .glyph = courseGlyph::check,
                                  .title = appFeatureText(this, QStringLiteral("打卡")),
                                  .subtitle = v149Text(AppLocalizations::of(this), QStringLiteral("publicCheckinsHint")),
                                  .onTap = [this] {
                                      ProviderContainer& container = container_;
                                      pushPracticePage(this, [&container]() {
                                          return courseHookView(container, publicCheckinsPageHookProvider);
                                      }).then([](QVariant) {});
                                  }}));
    column->addWidget(courseHeading(appInlineText(this, "进行中", "進行中", "In progress")));
    addCurrentTerms();
    column->addWidget(courseHeading(appFeatureText(this, QStringLiteral("课程"))));
    addCourses();
    column->addStretch(1);
}

QWidget* PracticeCoursesPage::balancesCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("practice-balances"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const std::shared_ptr<std::optional<UserProfile>> profile = container_.read(currentUserProfileProvider);
    const QString credits = profile && *profile && (*profile)->credits ? profileNumberText((*profile)->credits)
                                                                        : QStringLiteral("—");
    row->addWidget(courseValueTile(QStringLiteral("practice-credits"), courseGlyph::school,
                                   appInlineText(this, "学分", "學分", "Credits"), credits, CourseTileEnd::chevron,
                                   [this] { openCourseRoute(this, QStringLiteral("/practice/credits")); }),
                   1);
    const Json* points = cachedValueOrNull(container_.read(servicePointsProvider)->state());
    const QString total = points && points->contains("total") ? courseNumberText(points->at("total")) : QStringLiteral("—");
    const QString shownTotal = points && points->contains("total") && points->at("total").is_string()
                                   ? json::toQt(points->at("total").get<std::string>())
                                   : total;
    row->addWidget(courseValueTile(QStringLiteral("practice-service-points"), courseGlyph::volunteer,
                                   courseServiceText(AppLocalizations::of(this), QStringLiteral("points")), shownTotal,
                                   CourseTileEnd::chevron,
                                   [this] { openCourseRoute(this, QStringLiteral("/practice/service-points")); }),
                   1);
    return card;
}

void PracticeCoursesPage::addCurrentTerms() {
    QVBoxLayout* column = page_->column();
    const AsyncValue<Json> terms = container_.read(currentCourseTermsProvider)->state();
    const qint64 now = now_();
    QWidget* shown = whenCached(
        terms,
        [&](const Json& items) -> QWidget* {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("practice-current-terms"));
            auto* list = new QVBoxLayout(box);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(12);
            const bool dark = AppTheme::of(this)->brightness == AppBrightness::dark;
            for (const Json& term : items) {
                if (!CourseAccess::ongoing(term, now)) {
                    continue;
                }
                list->addWidget(courseTile(
                    {.objectName = QStringLiteral("practice-current-term"),
                     .glyph = courseGlyph::book,
                     .title = json::toQt(term.value("termName", std::string())),
                     .subtitle = json::toQt(term.value("courseName", std::string())) + QStringLiteral(" · ") +
                                 json::toQt(term.value("stageName", std::string())),
                     .fill = dark ? QColor(0x1F, 0x54, 0x2F) : QColor(0xB8, 0xE3, 0xA7),
                     .onTap = [this, term] {
                         ProviderContainer& container = container_;
                         pushPracticePage(this, [&container, term]() {
                             return static_cast<QWidget*>(new CourseTermPage(container, term, term));
                         }).then([](QVariant) {});
                     }}));
            }
            if (list->count() == 0) {
                list->addWidget(courseLine(appFeatureText(this, QStringLiteral("暂无进行中的学期，公开打卡仍可使用。")),
                                           QStringLiteral("practice-no-current-term")));
            }
            return box;
        },
        [&](const std::exception_ptr& error) -> QWidget* {
            return courseLine(featureError(AppLocalizations::of(this), error), QStringLiteral("practice-terms-error"));
        },
        [] { return static_cast<QWidget*>(new QuietReadPlaceholder); });
    column->addWidget(shown);
}

void PracticeCoursesPage::addCourses() {
    QVBoxLayout* column = page_->column();
    const AsyncValue<Json> courses = container_.read(myCoursesProvider)->state();
    QWidget* shown = whenCached(
        courses,
        [&](const Json& items) -> QWidget* {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("practice-courses"));
            auto* list = new QVBoxLayout(box);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(12);
            for (const Json& course : items) {
                const bool open = CourseAccess::canOpen(course);
                list->addWidget(courseTile({.objectName = QStringLiteral("practice-course"),
                                            .glyph = open ? courseGlyph::book : courseGlyph::padlock,
                                            .title = json::toQt(course.value("courseName", std::string())),
                                            .subtitle = practiceCourseSubtitle(this, course),
                                            .enabled = open,
                                            .onTap = [this, course] {
                                                ProviderContainer& container = container_;
                                                pushPracticePage(this, [&container, course]() {
                                                    return static_cast<QWidget*>(new CourseDetailPage(container, course));
                                                }).then([](QVariant) {});
                                            }}));
            }
            return box;
        },
        [&](const std::exception_ptr&) -> QWidget* {
            auto* reload = new QPushButton(appFeatureText(this, QStringLiteral("重新读取项目")));
            reload->setObjectName(QStringLiteral("practice-courses-reload"));
            reload->setFlat(true);
            connect(reload, &QPushButton::clicked, this, [this] { container_.invalidate(myCoursesProvider); });
            return reload;
        },
        [] { return static_cast<QWidget*>(nullptr); });
    if (shown) {
        column->addWidget(shown);
    }
}

QCoro::Task<> PracticeCoursesPage::refresh() {
    const auto self = guardOf(this);
    ProviderContainer& container = container_;
    container.invalidate(myCoursesProvider);
    container.invalidate(courseChatAgentsProvider);
    container.invalidate(globalCheckinsProvider);
    container.invalidate(currentCourseTermsProvider);
    courseStagesProvider.invalidateAll(container);
    courseTermsProvider.invalidateAll(container);
    courseTermOverviewProvider.invalidateAll(container);
    std::vector<QCoro::Task<bool>> steps;
    steps.push_back(practiceReadSettled(container.read(myCoursesProvider)));
    steps.push_back(practiceReadSettled(container.read(globalCheckinsProvider)));
    steps.push_back(practiceReadSettled(container.read(currentCourseTermsProvider)));
    auto collecting = collectRefreshOutcome(std::move(steps));
    const RefreshOutcome outcome = co_await std::move(collecting);
    if (self) {
        showRefreshFeedback(self.get(), outcome);
    }
}

}  // namespace verdane
