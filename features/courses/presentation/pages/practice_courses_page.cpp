/*
 * Shows the user's balances, the way to public check-ins, the ongoing terms and the course
 * catalogue in a single list. Four providers feed it, and a change in any of them makes render()
 * gather all four states into one PracticeCoursesRead. practiceCoursesEntries turns that into
 * plain entries without touching a widget, and row() builds the widget for an entry by its kind.
 * Taps push further pages or open routes, while a refresh invalidates the course data and reports
 * how the new reads went.
 */
#include "features/courses/presentation/pages/practice_courses_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_record_list.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/application/service_points_provider.h"
#include "features/profile/presentation/widgets/profile_points_card.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>
#include <string_view>

namespace verdane {
namespace {

// The order decides when several conditions hold: an archived course reads as archived even for a
// participant, and history is mentioned only when participation isn't valid.
QString practiceCourseSubtitle(const QWidget* context, const Course& course) {
    if (course.archived()) {
        return appInlineText(context, "已归档 · 查看本人历史", "已歸檔 · 查看本人歷史", "Archived · view your history");
    }
    if (course.participationValid()) {
        return appInlineText(context, "已参加", "已參加", "Participated");
    }
    if (course.hasHistory()) {
        return appInlineText(context, "历史记录", "歷史記錄", "History");
    }
    return appInlineText(context, "尚未参加", "尚未參加", "Not enrolled");
}

// The reads have different types, so this template brings each to a Task<bool> that fits in one
// vector. The pointer is taken by value, which lets the coroutine frame own the read while it
// waits.
template <typename Read>
QCoro::Task<bool> practiceReadSettled(std::shared_ptr<Read> read) {
    auto settling = read->settled();
    co_return co_await std::move(settling);
}

}  // namespace

// The texts and the error wording come in as functions, so the rows can be worked out without a
// page or a locale. The row order is fixed: balances, check-ins, ongoing terms, then courses.
std::vector<CourseListEntry> practiceCoursesEntries(const PracticeCoursesRead& read,
                                                    const std::function<QString(const char*)>& text,
                                                    const std::function<QString(const std::exception_ptr&)>& describe) {
    std::vector<CourseListEntry> rows;
    rows.push_back({.key = QStringLiteral("balances"),
                    .kind = QStringLiteral("balances"),
                    .text = read.credits,
                    .detail = read.points});
    rows.push_back({.key = QStringLiteral("checkins"), .kind = QStringLiteral("checkins")});
    rows.push_back(courseHeadingEntry(QStringLiteral("heading:running"), text("running")));
    // One set serves both the term and the course rows, so their keys are tracked together across
    // the whole list.
    std::set<QString> seen;
    // Captures by reference, which holds because termRows is used only within this function, while
    // read, text and seen still exist.
    const std::function<std::vector<CourseListEntry>(const std::vector<CourseTerm>&)> termRows =
        [&](const std::vector<CourseTerm>& items) {
        std::vector<CourseListEntry> terms;
        for (const CourseTerm& term : items) {
            if (!term.ongoing(read.now)) {
                continue;
            }
            // All three ids go into the key: term 7 of stage 2 in course 3 becomes "term:3:2:7",
            // distinct from a term 7 of another stage or course.
            const QString id = QStringLiteral("%1:%2:%3").arg(term.courseId()).arg(term.stageId()).arg(term.id());
            terms.push_back({.key = courseUniqueKey(seen, QStringLiteral("term:") + id),
                             .kind = QStringLiteral("term"),
                             .item = term});
        }
        // Tested on the rows built and not on items, so the line also appears when terms were read
        // but none is ongoing at read.now.
        if (terms.empty()) {
            terms.push_back(courseLineEntry(QStringLiteral("no-current-term"), text("noCurrentTerm"),
                                            QStringLiteral("practice-no-current-term")));
        }
        return terms;
    };
    // The temporary vector lives until the loop ends, so its rows can be moved out of it.
    for (CourseListEntry& row : courseReadEntries(QStringLiteral("practice-terms"), read.terms, termRows, describe)) {
        rows.push_back(std::move(row));
    }
    rows.push_back(courseHeadingEntry(QStringLiteral("heading:courses"), text("courses")));
    // The catalogue shows nothing while it is read, and a way to read it again after a failure.
    if (const std::vector<Course>* courses = cachedValueOrNull(read.courses)) {
        for (const Course& course : *courses) {
            rows.push_back({.key = courseUniqueKey(seen, QStringLiteral("course:") + QString::number(course.id())),
                            .kind = QStringLiteral("course"),
                            .item = course});
        }
    } else if (read.courses.hasError()) {
        rows.push_back({.key = QStringLiteral("courses-reload"), .kind = QStringLiteral("reload")});
    }
    return rows;
}

// An empty now falls back to courseNowMs. The list is made before the listeners are added, because
// each of them calls render(), which writes to it.
PracticeCoursesPage::PracticeCoursesPage(ProviderContainer& container, std::function<qint64()> now, QWidget* parent)
    : QWidget(parent), container_(container), now_(now ? std::move(now) : std::function<qint64()>(courseNowMs)) {
    setObjectName(QStringLiteral("practice-courses-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new CourseRecordList([this](const CourseListEntry& entry) { return row(entry); },
                                 [this] { return refresh(); }, 1050, 12);
    layout->addWidget(list_);
    watches_.push_back(container_.listen(myCoursesProvider, [this] { render(); }));
    watches_.push_back(container_.listen(currentCourseTermsProvider, [this] { render(); }));
    watches_.push_back(container_.listen(currentUserProfileProvider, [this] { render(); }));
    watches_.push_back(container_.listen(servicePointsProvider, [this] { render(); }));
    render();
}

void PracticeCoursesPage::render() {
    // The clock is read once for each render, so all terms are judged against the same moment.
    PracticeCoursesRead read{.terms = container_.read(currentCourseTermsProvider)->state(),
                             .courses = container_.read(myCoursesProvider)->state(),
                             .now = now_()};
    const std::shared_ptr<std::optional<UserProfile>> profile = container_.read(currentUserProfileProvider);
    // The checks must run in this order: the pointer, the optional inside it, then its credits.
    // The first that fails gives the dash.
    read.credits = profile && *profile && (*profile)->credits ? profileNumberText((*profile)->credits) : QStringLiteral("—");
    const Json* points = cachedValueOrNull(container_.read(servicePointsProvider)->state());
    // The missing cases come first because at() throws on an absent key. A total sent as a string
    // is shown as it stands, so "12.50" keeps its final zero, while anything else goes through
    // courseNumberText.
    read.points = !points || !points->contains("total") ? QStringLiteral("—")
                  : points->at("total").is_string()     ? json::toQt(points->at("total").get<std::string>())
                                                        : courseNumberText(points->at("total"));
    const auto text = [this](const char* which) {
        // Wrapped in a view so that == compares the characters and not the pointers. Any name
        // other than the two tested gets the courses heading, which is how "courses" finds its
        // text.
        const std::string_view name(which);
        return name == "running"         ? appInlineText(this, "进行中", "進行中", "In progress")
               : name == "noCurrentTerm" ? appFeatureText(this, QStringLiteral("暂无进行中的学期，公开打卡仍可使用。"))
                                         : appFeatureText(this, QStringLiteral("课程"));
    };
    list_->setEntries(practiceCoursesEntries(read, text, [this](const std::exception_ptr& error) {
        return featureError(AppLocalizations::of(this), error);
    }));
}

QWidget* PracticeCoursesPage::row(const CourseListEntry& entry) {
    // Kinds shared with other course lists are tried first. A null answer means the entry is one
    // of this page's own kinds.
    if (QWidget* common = courseCommonRow(entry)) {
        return common;
    }
    const QString& kind = entry.kind;
    if (kind == QLatin1String("balances")) {
        return balancesCard(entry.text, entry.detail);
    }
    if (kind == QLatin1String("checkins")) {
        return courseTile({.objectName = QStringLiteral("practice-checkins-entry"),
                           .glyph = courseGlyph::check,
                           .title = appFeatureText(this, QStringLiteral("打卡")),
                           .subtitle = v149Text(AppLocalizations::of(this), QStringLiteral("publicCheckinsHint")),
                           .onTap = [this] {
                               ProviderContainer& container = container_;
                               tasks_.start(pushPracticePage(this, [&container]() {
                                   return courseHookView(container, publicCheckinsPageHookProvider);
                               }));
                           }});
    }
    if (kind == QLatin1String("term")) {
        // Copied out of the entry, since the tap callback keeps the term for use long after this
        // call.
        const CourseTerm term = std::get<CourseTerm>(entry.item);
        const bool dark = AppTheme::of(this)->brightness == AppBrightness::dark;
        return courseTile({.objectName = QStringLiteral("practice-current-term"),
                           .glyph = courseGlyph::book,
                           .title = term.name(),
                           .subtitle = term.courseName() + QStringLiteral(" · ") + term.stageName(),
                           .fill = dark ? QColor(0x1F, 0x54, 0x2F) : QColor(0xB8, 0xE3, 0xA7),
                           .onTap = [this, term] {
                               ProviderContainer& container = container_;
                               tasks_.start(pushPracticePage(this, [&container, term]() {
                                   return static_cast<QWidget*>(new CourseTermPage(container, term.course(), term));
                               }));
                           }});
    }
    if (kind == QLatin1String("course")) {
        const Course course = std::get<Course>(entry.item);
        // One answer drives both the padlock and the enabled flag. The tap handler is set either
        // way, so a course that can't be opened relies on that flag.
        const bool open = course.canOpen();
        return courseTile({.objectName = QStringLiteral("practice-course"),
                           .glyph = open ? courseGlyph::book : courseGlyph::padlock,
                           .title = course.name(),
                           .subtitle = practiceCourseSubtitle(this, course),
                           .enabled = open,
                           .onTap = [this, course] {
                               ProviderContainer& container = container_;
                               tasks_.start(pushPracticePage(this, [&container, course]() {
                                   return static_cast<QWidget*>(new CourseDetailPage(container, course));
                               }));
                           }});
    }
    // "reload" has no test of its own; an entry that no branch above takes ends up as this button.
    auto* reload = new QPushButton(appFeatureText(this, QStringLiteral("重新读取项目")));
    reload->setObjectName(QStringLiteral("practice-courses-reload"));
    reload->setFlat(true);
    // No render is called for here, as the constructor's listener on myCoursesProvider brings the
    // list up to date.
    connect(reload, &QPushButton::clicked, this, [this] { container_.invalidate(myCoursesProvider); });
    auto* holder = courseHolder(QStringLiteral("practice-courses-reload-row"));
    holder->layout()->addWidget(reload);
    holder->layout()->setAlignment(reload, Qt::AlignLeft);
    return holder;
}

// Both tiles get the same stretch, so they share the width equally however long their values are.
// They open routes by path instead of pushing a page built here.
QWidget* PracticeCoursesPage::balancesCard(const QString& credits, const QString& points) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("practice-balances"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(courseValueTile(QStringLiteral("practice-credits"), courseGlyph::school,
                                   appInlineText(this, "学分", "學分", "Credits"), credits, CourseTileEnd::chevron,
                                   [this] { openCourseRoute(this, QStringLiteral("/practice/credits")); }),
                   1);
    row->addWidget(courseValueTile(QStringLiteral("practice-service-points"), courseGlyph::volunteer,
                                   courseServiceText(AppLocalizations::of(this), QStringLiteral("points")), points,
                                   CourseTileEnd::chevron,
                                   [this] { openCourseRoute(this, QStringLiteral("/practice/service-points")); }),
                   1);
    return card;
}

QCoro::Task<> PracticeCoursesPage::refresh() {
    const auto self = guardOf(this);
    // Held as a local reference so that the reads don't depend on the page once the coroutine is
    // under way.
    ProviderContainer& container = container_;
    // Every invalidation comes before the first read below, so a new read can't pick up a value
    // that is about to be dropped.
    container.invalidate(myCoursesProvider);
    container.invalidate(courseChatAgentsProvider);
    container.invalidate(globalCheckinsProvider);
    container.invalidate(currentCourseTermsProvider);
    // These three are keyed providers, so all their keys are dropped at once: the pages opened
    // from here may have read any course or term.
    courseStagesProvider.invalidateAll(container);
    courseTermsProvider.invalidateAll(container);
    courseTermOverviewProvider.invalidateAll(container);
    // Only three of the invalidated providers are read and waited for. The stages, terms,
    // overviews and chat agents are left until something asks for them.
    std::vector<QCoro::Task<bool>> steps;
    steps.push_back(practiceReadSettled(container.read(myCoursesProvider)));
    steps.push_back(practiceReadSettled(container.read(globalCheckinsProvider)));
    steps.push_back(practiceReadSettled(container.read(currentCourseTermsProvider)));
    auto collecting = collectRefreshOutcome(std::move(steps));
    const RefreshOutcome outcome = co_await std::move(collecting);
    // The page may have been closed during the wait, and feedback needs a living widget to show
    // on.
    if (self) {
        showRefreshFeedback(self.get(), outcome);
    }
}

}  // namespace verdane
