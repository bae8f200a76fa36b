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
#include "features/courses/presentation/widgets/course_record_list.h"
#include "features/courses/presentation/widgets/course_sections.h"

#include <QLabel>
#include <QVBoxLayout>

#include <set>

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

namespace {

// An item row for each item of a read list: "<prefix>:<id member>" with the item as "item".
std::vector<CourseListEntry> courseItemRows(const Json& items, const char* kind, const char* idMember) {
    std::vector<CourseListEntry> rows;
    std::set<QString> seen;
    for (const Json& item : items) {
        rows.push_back({courseUniqueKey(seen, QString::fromLatin1(kind) + u':' + QString::number(courseIdOf(item, idMember))),
                        Json{{"kind", kind}, {"item", item}}});
    }
    return rows;
}

}  // namespace

std::vector<CourseListEntry> courseHierarchyEntries(const CourseHierarchyRows& page, const AsyncValue<Json>& items,
                                                    const std::function<QString(const std::exception_ptr&)>& describe) {
    std::vector<CourseListEntry> rows{{QStringLiteral("balances"), Json{{"kind", "balances"}}}};
    if (!page.description.isEmpty()) {
        rows.push_back(courseLineEntry(QStringLiteral("description"), page.description, page.descriptionName));
    }
    if (page.withAgents) {
        rows.push_back({QStringLiteral("agents"), Json{{"kind", "agents"}}});
    }
    rows.push_back(courseHeadingEntry(QStringLiteral("heading"), page.heading));
    const char* kind = page.kind;
    const char* idMember = page.idMember;
    const auto itemRows = [kind, idMember](const Json& shown) { return courseItemRows(shown, kind, idMember); };
    for (CourseListEntry& row : courseReadEntries(QString::fromLatin1(kind), items, itemRows, describe)) {
        rows.push_back(std::move(row));
    }
    rows.push_back({QStringLiteral("checkins"), Json{{"kind", "checkins"}}});
    return rows;
}

CourseRecordList* courseHierarchyList(QWidget* page, const QString& title, CourseRecordList::Builder builder) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppRefreshAppBar({.title = title}));
    auto* list = new CourseRecordList(std::move(builder), {}, 950, 12);
    layout->addWidget(list, 1);
    return list;
}

CourseDetailPage::CourseDetailPage(ProviderContainer& container, Json course, QWidget* parent)
    : QWidget(parent), container_(container), course_(std::move(course)), courseId_(courseIdOf(course_, "courseId")) {
    setObjectName(QStringLiteral("course-detail-page"));
    list_ = courseHierarchyList(this, courseItemText(course_, "courseName"),
                                [this](const CourseListEntry& entry) { return row(entry); });
    watch_ = container_.listen(courseStagesProvider(courseId_), [this] { renderStages(); });
    renderStages();
}

void CourseDetailPage::renderStages() {
    const AsyncValue<Json> stages = container_.read(courseStagesProvider(courseId_))->state();
    const std::shared_ptr<CourseViewHook> agents = container_.read(courseAgentsSectionHookProvider);
    list_->setEntries(courseHierarchyEntries(
        {.description = courseItemText(course_, "description"),
         .descriptionName = QStringLiteral("course-description"),
         .withAgents = agents && *agents,
         .heading = appFeatureText(this, QStringLiteral("各阶")),
         .kind = "stage",
         .idMember = "stageId"},
        stages, [this](const std::exception_ptr& error) { return featureError(AppLocalizations::of(this), error); }));
}

QWidget* CourseDetailPage::row(const CourseListEntry& entry) {
    const std::string kind = entry.value.value("kind", "");
    if (QWidget* common = courseCommonRow(entry)) {
        return common;
    }
    if (kind == "balances") {
        return new CourseBalancesCard(container_, courseId_);
    }
    if (kind == "agents") {
        QWidget* agents = courseHookView(container_, courseAgentsSectionHookProvider, {.courseId = courseId_});
        return agents ? agents : new QWidget;
    }
    if (kind == "checkins") {
        const qint64 courseId = courseId_;
        return new CourseCheckinsSection(container_, [courseId](const Json& checkin) {
            return checkin.value("scope", Json()) == "COURSE" && courseIdOf(checkin, "courseId") == courseId;
        });
    }
    const Json stage = entry.value["item"];
    const bool open = CourseAccess::canOpen(stage);
    const QString subtitle = stage.value("canEnter", Json()) == true         ? QStringLiteral("已参加")
                             : stage.value("canReadHistory", Json()) == true ? QStringLiteral("历史记录")
                                                                            : QStringLiteral("尚未参加");
    return courseTile({.objectName = QStringLiteral("course-stage"),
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
                       }});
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
    list_ = courseHierarchyList(this, courseHierarchyTitle(course_, stage_),
                                [this](const CourseListEntry& entry) { return row(entry); });
    watch_ = container_.listen(courseTermsProvider({courseId_, stageId_}), [this] { renderTerms(); });
    renderTerms();
}

void CourseStagePage::renderTerms() {
    const AsyncValue<Json> terms = container_.read(courseTermsProvider({courseId_, stageId_}))->state();
    std::vector<CourseListEntry> rows = courseHierarchyEntries(
        {.description = courseItemText(stage_, "description"),
         .descriptionName = QStringLiteral("stage-description"),
         .heading = appFeatureText(this, QStringLiteral("学期")),
         .kind = "term",
         .idMember = "termId"},
        terms, [this](const std::exception_ptr& error) { return featureError(AppLocalizations::of(this), error); });
    // A term's row shows whether it runs now, so the time it was read at is part of the row.
    const qint64 now = now_();
    for (CourseListEntry& row : rows) {
        if (row.value.value("kind", "") == "term") {
            row.value["ongoing"] = CourseAccess::ongoing(row.value["item"], now);
        }
    }
    list_->setEntries(std::move(rows));
}

QWidget* CourseStagePage::row(const CourseListEntry& entry) {
    const std::string kind = entry.value.value("kind", "");
    if (QWidget* common = courseCommonRow(entry)) {
        return common;
    }
    if (kind == "balances") {
        return new CourseBalancesCard(container_, courseId_);
    }
    if (kind == "checkins") {
        const qint64 courseId = courseId_;
        const qint64 stageId = stageId_;
        return new CourseCheckinsSection(container_, [courseId, stageId](const Json& checkin) {
            return checkin.value("scope", Json()) == "STAGE" && courseIdOf(checkin, "courseId") == courseId &&
                   courseIdOf(checkin, "stageId") == stageId;
        });
    }
    const Json& term = entry.value["item"];
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool open = CourseAccess::canOpen(term);
    Json withStage = term;
    withStage["stageName"] = stage_.value("stageName", Json());
    return courseTile({.objectName = QStringLiteral("course-term"),
                       .glyph = entry.value.value("ongoing", false) ? courseGlyph::play : courseGlyph::calendar,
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
                       }});
}

}  // namespace verdane
