#include "features/courses/presentation/pages/course_detail_page.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/messages/feature_error.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_sections.h"

#include <QVBoxLayout>

namespace verdane {
qint64 courseIdOf(const Json& item, const char* key) {
    const auto it = item.is_object() ? item.find(key) : item.end();
    return it != item.end() && it->is_number() ? it->get<qint64>() : 0;
}

CoursePageColumn* courseFramedPage(QWidget* page, const QString& title, int maxWidth) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppRefreshAppBar({.title = title}));
    auto* column = new CoursePageColumn(maxWidth);
    layout->addWidget(column, 1);
    return column;
}

CourseDetailPage::CourseDetailPage(ProviderContainer& container, Json course, QWidget* parent)
    : QWidget(parent), container_(container), course_(std::move(course)), courseId_(courseIdOf(course_, "courseId")) {
    setObjectName(QStringLiteral("course-detail-page"));
    CoursePageColumn* page = courseFramedPage(this, courseItemText(course_, "courseName"));
    QVBoxLayout* column = page->column();
    column->addWidget(new CourseBalancesCard(container_, courseId_));
    if (const QString description = courseItemText(course_, "description"); !description.isEmpty()) {
        column->addWidget(courseLine(description, QStringLiteral("course-description")));
    }
    if (QWidget* agents = courseHookView(container_, courseAgentsSectionHookProvider, Json{{"courseId", courseId_}})) {
        column->addWidget(agents);
    }
    column->addWidget(courseHeading(appFeatureText(this, QStringLiteral("各阶"))));
    stages_ = courseHolder(QStringLiteral("course-stages"));
    column->addWidget(stages_);
    const qint64 courseId = courseId_;
    column->addWidget(new CourseCheckinsSection(container_, [courseId](const Json& checkin) {
        return checkin.value("scope", Json()) == "COURSE" && courseIdOf(checkin, "courseId") == courseId;
    }));
    column->addStretch(1);
    watch_ = container_.listen(courseStagesProvider(courseId_), [this] { renderStages(); });
    renderStages();
}

void CourseDetailPage::renderStages() {
    const AsyncValue<Json> stages = container_.read(courseStagesProvider(courseId_))->state();
    courseReplace(stages_, courseReadView(this, stages, [this](const Json& items) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        for (const Json& stage : items) {
            const bool open = CourseAccess::canOpen(stage);
            const QString subtitle = stage.value("canEnter", Json()) == true ? QStringLiteral("已参加")
                                     : stage.value("canReadHistory", Json()) == true ? QStringLiteral("历史记录")
                                                                                    : QStringLiteral("尚未参加");
            list->addWidget(courseTile({.objectName = QStringLiteral("course-stage"),
                                        .glyph = courseGlyph::layers,
                                        .title = courseItemText(stage, "stageName"),
                                        .subtitle = appFeatureText(this, subtitle),
                                        .end = open ? CourseTileEnd::chevron : CourseTileEnd::padlock,
                                        .enabled = open,
                                        .onTap = [this, stage] {
                                            ProviderContainer& container = container_;
                                            const Json course = course_;
                                            pushPracticePage(this, [&container, course, stage]() {
                                                return static_cast<QWidget*>(new CourseStagePage(container, course, stage));
                                            }).then([](QVariant) {});
                                        }}));
        }
        return box;
    }));
}

CourseStagePage::CourseStagePage(ProviderContainer& container, Json course, Json stage, std::function<qint64()> now,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      course_(std::move(course)),
      stage_(std::move(stage)),
      courseId_(courseIdOf(course_, "courseId")),
      stageId_(courseIdOf(stage_, "stageId")),
      now_(now ? std::move(now) : std::function<qint64()>(courseNowMs)) {
    setObjectName(QStringLiteral("course-stage-page"));
    CoursePageColumn* page = courseFramedPage(this, courseHierarchyTitle(course_, stage_));
    QVBoxLayout* column = page->column();
    column->addWidget(new CourseBalancesCard(container_, courseId_));
    if (const QString description = courseItemText(stage_, "description"); !description.isEmpty()) {
        column->addWidget(courseLine(description, QStringLiteral("stage-description")));
    }
    column->addWidget(courseHeading(appFeatureText(this, QStringLiteral("学期"))));
    terms_ = courseHolder(QStringLiteral("course-terms"));
    column->addWidget(terms_);
    const qint64 courseId = courseId_;
    const qint64 stageId = stageId_;
    column->addWidget(new CourseCheckinsSection(container_, [courseId, stageId](const Json& checkin) {
        return checkin.value("scope", Json()) == "STAGE" && courseIdOf(checkin, "courseId") == courseId &&
               courseIdOf(checkin, "stageId") == stageId;
    }));
    column->addStretch(1);
    watch_ = container_.listen(courseTermsProvider({courseId_, stageId_}), [this] { renderTerms(); });
    renderTerms();
}

void CourseStagePage::renderTerms() {
    const AsyncValue<Json> terms = container_.read(courseTermsProvider({courseId_, stageId_}))->state();
    const qint64 now = now_();
    courseReplace(terms_, courseReadView(this, terms, [this, now](const Json& items) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        const AppLocalizations& texts = AppLocalizations::of(this);
        for (const Json& term : items) {
            const bool open = CourseAccess::canOpen(term);
            Json withStage = term;
            withStage["stageName"] = stage_.value("stageName", Json());
            list->addWidget(courseTile(
                {.objectName = QStringLiteral("course-term"),
                 .glyph = CourseAccess::ongoing(term, now) ? courseGlyph::play : courseGlyph::calendar,
                 .title = courseItemText(term, "termName"),
                 .subtitle = formatCourseTime(texts, term.value("startAt", Json())) + QStringLiteral(" — ") +
                             formatCourseTime(texts, term.value("endAt", Json())) + u'\n' +
                             appFeatureText(this, termParticipationLabel(term)),
                 .end = open ? CourseTileEnd::chevron : CourseTileEnd::padlock,
                 .enabled = open,
                 .onTap = [this, withStage] {
                     ProviderContainer& container = container_;
                     const Json course = course_;
                     pushPracticePage(this, [&container, course, withStage]() {
                         return static_cast<QWidget*>(new CourseTermPage(container, course, withStage));
                     }).then([](QVariant) {});
                 }}));
        }
        return box;
    }));
}

}  // namespace verdane
