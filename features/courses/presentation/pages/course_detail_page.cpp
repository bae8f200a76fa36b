/*
 * Shows a course with its stages, and a stage with its terms, as lists of keyed rows. Both pages
 * work alike: the constructor makes the frame and watches one provider, a render method turns that
 * provider's state into row entries, and the list calls back row() to make the widget for an
 * entry. The kind string on an entry is the contract between the two halves, so a kind added to
 * the rows needs a branch in row(). Tapping an item pushes the next page down with copies of the
 * course and the item. courseFramedPage serves pages that want a free column under the app bar in
 * place of a row list.
 */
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
#include "features/courses/presentation/pages/course_credits_page.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_record_list.h"
#include "features/courses/presentation/widgets/course_sections.h"

#include <QLabel>
#include <QVBoxLayout>

#include <set>

namespace verdane {
// Expects a page without a layout, as Qt does not let a widget take a second one. Without a
// refresh function the tooltip is empty too, and the empty function is passed on to both the bar
// and the column.
CoursePageColumn* courseFramedPage(QWidget* page, const QString& title, int maxWidth,
                                   std::function<QCoro::Task<>()> refresh) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString tooltip = refresh ? appInlineText(page, "刷新", "重新整理", "Refresh") : QString();
    layout->addWidget(new AppRefreshAppBar({.title = title, .refresh = refresh, .refreshTooltip = tooltip}));
    // The app bar above has already taken its copy of `refresh`, so it can be moved here. Swapping
    // the two steps would leave the bar with a moved-from function.
    auto* column = new CoursePageColumn(maxWidth, std::move(refresh));
    layout->addWidget(column, 1);
    return column;
}

// Puts the fixed rows in their order, leaving out what the page lacks: with neither description
// nor agents the result is "balances" and "heading", with both it is four rows. These plain keys
// cannot collide with item keys, which carry a colon and an id, such as "stage:12".
std::vector<CourseListEntry> courseHierarchyHead(const CourseHierarchyRows& page) {
    std::vector<CourseListEntry> rows{{.key = QStringLiteral("balances"), .kind = QStringLiteral("balances")}};
    if (!page.description.isEmpty()) {
        rows.push_back(courseLineEntry(QStringLiteral("description"), page.description, page.descriptionName));
    }
    if (page.withAgents) {
        rows.push_back({.key = QStringLiteral("agents"), .kind = QStringLiteral("agents")});
    }
    rows.push_back(courseHeadingEntry(QStringLiteral("heading"), page.heading));
    return rows;
}

// Added whatever the outcome of the item read, so the check-ins stay on the page while the stages
// or terms load or when they fail.
CourseListEntry courseHierarchyTail() { return {.key = QStringLiteral("checkins"), .kind = QStringLiteral("checkins")}; }

// Needs a page without a layout. The list comes back without entries; the caller fills it through
// setEntries(), and the builder then gets those entries. The builder may use the calling page, so
// that page has to outlive the list.
CourseRecordList* courseHierarchyList(QWidget* page, const QString& title, CourseRecordList::Builder builder) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppRefreshAppBar({.title = title}));
    auto* list = new CourseRecordList(std::move(builder), {}, 950, 12);
    layout->addWidget(list, 1);
    return list;
}

// courseId_ is taken from the member course_, because the parameter has been moved from by then.
// That relies on course_ being declared before courseId_ in the class. list_ must be set before
// the first renderStages(), which writes to it.
CourseDetailPage::CourseDetailPage(ProviderContainer& container, Course course, QWidget* parent)
    : QWidget(parent), container_(container), course_(std::move(course)), courseId_(course_.id()) {
    setObjectName(QStringLiteral("course-detail-page"));
    list_ = courseHierarchyList(this, course_.name(),
                                [this](const CourseListEntry& entry) { return row(entry); });
    watch_ = container_.listen(courseStagesProvider(courseId_), [this] { renderStages(); });
    renderStages();
}

void CourseDetailPage::renderStages() {
    const AsyncValue<std::vector<CourseStage>> stages = container_.read(courseStagesProvider(courseId_))->state();
    // The hook is looked up at each render but not watched, so a change to it shows at the next
    // change of the stages. Both the pointer and the hook inside it must be set for the agents row
    // to appear.
    const std::shared_ptr<CourseViewHook> agents = container_.read(courseAgentsSectionHookProvider);
    list_->setEntries(courseHierarchyEntries(
        {.description = course_.description(),
         .descriptionName = QStringLiteral("course-description"),
         .withAgents = agents && *agents,
         .heading = appFeatureText(this, QStringLiteral("各阶")),
         .kind = QStringLiteral("stage")},
        stages, [this](const std::exception_ptr& error) { return featureError(AppLocalizations::of(this), error); }));
}

// Makes the widget for one entry. Shared rows go first, then the fixed kinds, and what is left is
// taken to be a stage: std::get throws if the entry holds something else, so a new fixed kind must
// be handled above that line.
QWidget* CourseDetailPage::row(const CourseListEntry& entry) {
    const QString& kind = entry.kind;
    if (QWidget* common = courseCommonRow(entry)) {
        return common;
    }
    if (kind == QLatin1String("balances")) {
        return new CourseBalancesCard(container_, courseId_, courseCreditsPageBuilder(container_, courseId_));
    }
    if (kind == QLatin1String("agents")) {
        QWidget* agents = courseHookView(container_, courseAgentsSectionHookProvider, {.courseId = courseId_});
        // The hook may give no view even though the row was listed, and an empty widget then
        // stands in so that the list still gets a row.
        return agents ? agents : new QWidget;
    }
    if (kind == QLatin1String("checkins")) {
        const qint64 courseId = courseId_;
        // Check-ins of a stage also carry a course id, so the scope is compared as well; without
        // it they could show up on the course page. The filter copies the id and does not depend
        // on this page.
        return new CourseCheckinsSection(container_, [courseId](const CourseCheckin& checkin) {
            return checkin.scope() == QLatin1String("COURSE") && checkin.courseId() == courseId;
        });
    }
    const CourseStage stage = std::get<CourseStage>(entry.item);
    const bool open = stage.canOpen();
    // The order decides the label: a stage that can be entered reads as joined even if its history
    // is readable too. Whether the tile opens is a separate question, answered by canOpen().
    const QString subtitle = stage.canEnter()         ? QStringLiteral("已参加")
                             : stage.canReadHistory() ? QStringLiteral("历史记录")
                                                      : QStringLiteral("尚未参加");
    return courseTile({.objectName = QStringLiteral("course-stage"),
                       .glyph = courseGlyph::layers,
                       .title = stage.name(),
                       .subtitle = appFeatureText(this, subtitle),
                       .end = open ? CourseTileEnd::chevron : CourseTileEnd::padlock,
                       .enabled = open,
                       .onTap = [this, stage] {
                           ProviderContainer& container = container_;
                           const Course course = course_;
                           tasks_.start(pushPracticePage(this, [&container, course, stage]() {
                               return static_cast<QWidget*>(new CourseStagePage(container, course, stage));
                           }));
                       }});
}

// Like the course page, the ids come from the moved-into members, so course_ and stage_ must be
// declared ahead of them. A caller may pass its own clock; an empty function falls back to
// courseNowMs, so now_ can be called without a check.
CourseStagePage::CourseStagePage(ProviderContainer& container, Course course, CourseStage stage, std::function<qint64()> now,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      course_(std::move(course)),
      stage_(std::move(stage)),
      courseId_(course_.id()),
      stageId_(stage_.id()),
      now_(now ? std::move(now) : std::function<qint64()>(courseNowMs)) {
    setObjectName(QStringLiteral("course-stage-page"));
    list_ = courseHierarchyList(this, courseHierarchyTitle(course_.json(), stage_.json()),
                                [this](const CourseListEntry& entry) { return row(entry); });
    watch_ = container_.listen(courseTermsProvider({courseId_, stageId_}), [this] { renderTerms(); });
    renderTerms();
}

void CourseStagePage::renderTerms() {
    const AsyncValue<std::vector<CourseTerm>> terms = container_.read(courseTermsProvider({courseId_, stageId_}))->state();
    std::vector<CourseListEntry> rows = courseHierarchyEntries(
        {.description = stage_.description(),
         .descriptionName = QStringLiteral("stage-description"),
         .heading = appFeatureText(this, QStringLiteral("学期")),
         .kind = QStringLiteral("term")},
        terms, [this](const std::exception_ptr& error) { return featureError(AppLocalizations::of(this), error); });
    // A term's row shows whether it runs now, so the time it was read at is part of the row.
    const qint64 now = now_();
    // The clock is read once before the loop, so the terms are judged at the same instant. Rows
    // that hold no term, such as the heading, are passed over by get_if. No timer runs here: a
    // term that starts while the page is open changes its glyph at the next render.
    for (CourseListEntry& row : rows) {
        if (const CourseTerm* term = std::get_if<CourseTerm>(&row.item)) {
            row.flag = term->ongoing(now);
        }
    }
    list_->setEntries(std::move(rows));
}

// Follows the same order as the course page's row(): shared rows, fixed kinds, then a term, with
// std::get throwing on an entry that is not one.
QWidget* CourseStagePage::row(const CourseListEntry& entry) {
    const QString& kind = entry.kind;
    if (QWidget* common = courseCommonRow(entry)) {
        return common;
    }
    if (kind == QLatin1String("balances")) {
        return new CourseBalancesCard(container_, courseId_, courseCreditsPageBuilder(container_, courseId_));
    }
    if (kind == QLatin1String("checkins")) {
        const qint64 courseId = courseId_;
        const qint64 stageId = stageId_;
        // Matches on scope, course and stage together, so check-ins for the whole course or for a
        // sibling stage stay out.
        return new CourseCheckinsSection(container_, [courseId, stageId](const CourseCheckin& checkin) {
            return checkin.scope() == QLatin1String("STAGE") && checkin.courseId() == courseId &&
                   checkin.stageId() == stageId;
        });
    }
    const CourseTerm& term = std::get<CourseTerm>(entry.item);
    const bool open = term.canOpen();
    // The tap handler outlives `entry`, so it captures this copy and not the `term` reference. The
    // copy also carries the stage, which the term page is not given separately.
    const CourseTerm withStage = term.inStage(stage_);
    return courseTile({.objectName = QStringLiteral("course-term"),
                       .glyph = entry.flag ? courseGlyph::play : courseGlyph::calendar,
                       .title = term.name(),
                       .subtitle = courseTimeText(this, term.startAt()) + QStringLiteral(" — ") +
                                   courseTimeText(this, term.endAt()) + u'\n' +
                                   appFeatureText(this, term.participationLabel()),
                       .end = open ? CourseTileEnd::chevron : CourseTileEnd::padlock,
                       .enabled = open,
                       .onTap = [this, withStage] {
                           ProviderContainer& container = container_;
                           const Course course = course_;
                           tasks_.start(pushPracticePage(this, [&container, course, withStage]() {
                               return static_cast<QWidget*>(new CourseTermPage(container, course, withStage));
                           }));
                       }});
}

}  // namespace verdane
