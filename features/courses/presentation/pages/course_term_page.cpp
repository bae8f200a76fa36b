/*
 * Builds the page of one course term out of fixed sections and two holders whose content changes.
 * The constructor lays out the column once, then subscribes to the term's overview and renders;
 * each later notification updates the title, the assignments and the ended-term summary in place.
 * The title and the ended check both go through pageTerm(), which lays the last known overview
 * over the term passed in, so the page has something to show before any overview arrives.
 */
#include "features/courses/presentation/pages/course_term_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/messages/feature_message.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/feedback/network_status_title.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/pages/course_assignment_page.h"
#include "features/courses/presentation/pages/course_credits_page.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_term_history_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_sections.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

// The ids are taken from course_ and term_, since the parameters have been moved from by then.
// This relies on the header declaring those two members before the ids. An empty now falls back to
// courseNowMs.
CourseTermPage::CourseTermPage(ProviderContainer& container, Course course, CourseTerm term, std::function<qint64()> now,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      course_(std::move(course)),
      term_(std::move(term)),
      courseId_(course_.id()),
      stageId_(term_.stageId()),
      termId_(term_.id()),
      now_(now ? std::move(now) : std::function<qint64()>(courseNowMs)) {
    setObjectName(QStringLiteral("course-term-page"));
    // title() already reads the overview provider here, so the container, the term and the ids
    // must be set before this call.
    CoursePageColumn* page = courseFramedPage(this, title());
    // The label belongs to the frame just built and is looked up inside it. If there is no such
    // widget, or its title is not a QLabel, title_ stays null and render() leaves the title alone.
    if (auto* status = findChild<NetworkStatusTitle*>()) {
        title_ = qobject_cast<QLabel*>(status->title());
    }
    QVBoxLayout* column = page->column();
    column->addWidget(
        new CourseBalancesCard(container_, courseId_, courseCreditsPageBuilder(container_, courseId_), termId_));
    column->addWidget(courseLine(courseTimeText(this, term_.startAt()) + QStringLiteral(" — ") +
                                     courseTimeText(this, term_.endAt()),
                                 QStringLiteral("course-term-dates")));
    // The filter captures copies of the ids and not this, so the check-ins section can call it
    // without reaching into the page.
    const qint64 courseId = courseId_, stageId = stageId_, termId = termId_;
    column->addWidget(new CourseCheckinsSection(container_, [courseId, stageId, termId](const CourseCheckin& checkin) {
        return checkin.matchesTerm(courseId, stageId, termId);
    }));
    column->addWidget(courseHeading(appFeatureText(this, QStringLiteral("本期作业"))));
    assignments_ = courseHolder(QStringLiteral("course-term-assignments"));
    column->addWidget(assignments_);
    auto* history = new QPushButton(appFeatureText(this, QStringLiteral("本期全部提交与成绩")));
    history->setObjectName(QStringLiteral("course-term-history"));
    history->setFlat(true);
    history->setIcon(verdaneGlyphIcon(courseGlyph::history, AppTheme::of(this)->scheme.primary, 18));
    connect(history, &QPushButton::clicked, this, [this] {
        ProviderContainer& container = container_;
        const qint64 c = courseId_, s = stageId_, t = termId_;
        // The title is fixed at the click, so the history page keeps this text even if a later
        // overview changes the title here.
        const QString shownTitle = title();
        tasks_.start(pushPracticePage(this, [&container, c, s, t, shownTitle]() {
            return static_cast<QWidget*>(new CourseTermHistoryPage(container, c, s, t, shownTitle));
        }));
    });
    column->addWidget(history, 0, Qt::AlignLeft);
    // A hook may give no view, in which case the section is left out of the column altogether. The
    // agents section below follows the same rule.
    if (QWidget* teams = courseHookView(container_, termTeamSummariesHookProvider,
                                        {.courseId = courseId_, .termId = termId_})) {
        column->addWidget(teams);
    }
    // Added empty to hold its place between the team summaries and the agents. render() fills it
    // once the term has ended.
    endedSummary_ = courseHolder(QStringLiteral("course-term-practice-summary"));
    column->addWidget(endedSummary_);
    if (QWidget* agents = courseHookView(container_, courseAgentsSectionHookProvider, {.courseId = courseId_})) {
        column->addWidget(agents);
    }
    column->addStretch(1);
    // Comes after the layout because render() writes into assignments_ and endedSummary_, which
    // must exist by then.
    watch_ = container_.listen(courseTermOverviewProvider({courseId_, stageId_, termId_}), [this] { render(); });
    render();
}

// Returns a new term on each call and leaves term_ as it was given, so an overview is laid over
// the original and never over an earlier overlay.
CourseTerm CourseTermPage::pageTerm() const {
    const CourseTermOverview* overview =
        cachedValueOrNull(container_.read(courseTermOverviewProvider({courseId_, stageId_, termId_}))->state());
    return overview ? term_.overlaidWith(*overview) : term_;
}

QString CourseTermPage::title() const { return pageTerm().hierarchyTitle(course_); }

void CourseTermPage::render() {
    // The overlay can alter the names that make up the title, so it is set again on each render.
    if (title_) {
        title_->setText(title());
    }
    const AsyncValue<CourseTermOverview> overview =
        container_.read(courseTermOverviewProvider({courseId_, stageId_, termId_}))->state();
    // The whole assignment list is built anew and swapped into its holder, which leaves the other
    // sections of the column untouched.
    courseReplace(assignments_, courseReadView(this, overview, [this](const CourseTermOverview& read) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        const std::vector<CourseTermAssignment> assignments = read.assignments();
        // A successful read with no assignments gets a line of its own, so it doesn't look like an
        // empty box.
        if (assignments.empty()) {
            list->addWidget(courseLine(appFeatureText(this, QStringLiteral("暂无可读取的作业")),
                                       QStringLiteral("course-no-assignments")));
            return box;
        }
        for (const CourseTermAssignment& assignment : assignments) {
            // The arguments fill the placeholders by position: p0 takes the maximum credits and p1
            // the submission limit, so the two must keep this order.
            const QString subtitle = featureMessage(
                AppLocalizations::of(this), QStringLiteral("满分 {p0} · 每期最多 {p1} 次主动提交"),
                {MessageArgument(assignment.maxCreditsText()), MessageArgument(assignment.maxSubmissionsText())});
            // Only the id is captured for the tap, because the assignment belongs to a local
            // vector that is gone when this builder returns.
            const qint64 assignmentId = assignment.id();
            list->addWidget(courseTile({.objectName = QStringLiteral("course-term-assignment"),
                                        .glyph = courseGlyph::assignment,
                                        .title = assignment.name(),
                                        .subtitle = subtitle,
                                        .onTap = [this, assignmentId] {
                                            ProviderContainer& container = container_;
                                            const qint64 c = courseId_, s = stageId_, t = term_.id();
                                            tasks_.start(pushPracticePage(this, [&container, c, s, assignmentId, t]() {
                                                return static_cast<QWidget*>(
                                                    new CourseAssignmentPage(container, c, s, assignmentId, t));
                                            }));
                                        }}));
        }
        return box;
    }));
    // Judged by the overlaid term, so an end time from the overview counts. The clock is read only
    // during a render: a term that ends while the page is open gets its summary at the next
    // overview notification. Until then null is passed and the hook isn't asked for a view.
    const bool ended = pageTerm().hasEnded(now_());
    courseReplace(endedSummary_, ended ? courseHookView(container_, termPracticeSummaryHookProvider,
                                                        {.courseId = courseId_, .termId = termId_})
                                       : nullptr);
}

}  // namespace verdane
