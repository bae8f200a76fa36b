/*
 * Shows credits in three views: a summary across the user's courses, the stages of a single
 * course, and a paged history of credit changes. CourseCreditsPage chooses between the first two
 * by whether it was given a course id, and that choice holds for its lifetime. Its widgets are
 * throwaway: a change in a watched provider clears the column and rebuilds it from the providers'
 * current states, and what must outlive a rebuild sits in members. Rendering also adds
 * subscriptions, since the course and assignment ids to watch are known once a list has arrived.
 * refresh() invalidates the providers and waits for the main reads, while the watches do the
 * redrawing. The history page keeps no such cycle and leaves loading to its paged list.
 */
#include "features/courses/presentation/pages/course_credits_page.h"

#include "core/di/guard.h"
#include "core/error/data_format_exception.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_submission_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/profile/presentation/widgets/profile_points_card.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Adapts the repository's page of log entries to the shape the paged list loads: the entries are
// copied into a QList and `last` becomes `isLast`. The repository comes in by value, so the
// coroutine has its own share of it and does not lean on the caller's pointer.
QCoro::Task<AppListPage<CourseCreditLogEntry>> creditLedgerPage(std::shared_ptr<CoursesRepository> repository, int page) {
    auto reading = readCreditLogPage(std::move(repository), page);
    CourseCreditLogPage read = co_await std::move(reading);
    co_return AppListPage<CourseCreditLogEntry>{.items = QList<CourseCreditLogEntry>(read.items.begin(), read.items.end()),
                                                .isLast = read.last};
}

// The credit pages show a read in a card: its quiet placeholder, its error with a retry, or its value.
template <typename T, typename OnValue>
QWidget* creditReadView(const AsyncValue<T>& value, std::function<void()> retry, OnValue&& onValue) {
    // whenCached picks one of three builders, and the widget it returns is the one that builder
    // made. The builders capture by reference, which holds because they run before this function
    // returns. An onValue must copy whatever its tap handlers need later, as `shown` is lent for
    // the call.
    return whenCached(
        value, [&](const T& shown) -> QWidget* { return onValue(shown); },
        [&](const std::exception_ptr& error) -> QWidget* {
            auto* card = new PracticeCardSurface(new TavixErrorView(error, retry), {});
            card->setObjectName(QStringLiteral("credits-read-error"));
            return card;
        },
        []() -> QWidget* { return new PracticeCardSurface(courseReadPlaceholder(), {}); });
}

// Waits until a provider's read has settled. The shared pointer is taken by value so that the read
// object stays alive in the coroutine frame during the wait, even if the container lets go of it
// meanwhile. It is a template because refresh() waits on reads of two different types; both uses
// there drop the bool.
template <typename Read>
QCoro::Task<bool> creditReadSettled(std::shared_ptr<Read> read) {
    auto settling = read->settled();
    co_return co_await std::move(settling);
}

}  // namespace

// Builds the fixed frame, subscribes, then draws once by hand so that the page has content before
// the first change arrives. page_ must exist before a watch can call render(), which clears it
// straight away. The course view starts with one watch and the overview with two; the watches for
// single courses and assignments are added while rendering.
CourseCreditsPage::CourseCreditsPage(ProviderContainer& container, std::optional<qint64> courseId, QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId) {
    setObjectName(courseId ? QStringLiteral("course-credits-page") : QStringLiteral("credits-overview-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppRefreshAppBar({.title = courseId ? v149Text(AppLocalizations::of(this), QStringLiteral("courseCredits"))
                                                              : appInlineText(this, "学分", "學分", "Credits"),
                                            .refresh = [this] { return refresh(); },
                                            .refreshTooltip = appFeatureText(this, QStringLiteral("刷新"))}));
    page_ = new CoursePageColumn(1180, [this] { return refresh(); });
    layout->addWidget(page_, 1);
    // This branch and the ones in render() and refresh() must agree: the course helpers
    // dereference courseId_ without a check and rely on being reached on the course side alone.
    if (courseId_) {
        watches_.push_back(container_.listen(courseCreditsProvider(*courseId_), [this] { render(); }));
    } else {
        watches_.push_back(container_.listen(myCoursesProvider, [this] { render(); }));
        watches_.push_back(container_.listen(currentUserProfileProvider, [this] { render(); }));
    }
    render();
}

// Rebuilds the whole column, so nothing kept in a widget survives a call. State that should, such
// as which stage cards are open, has to live in a member like expandedStages_.
void CourseCreditsPage::render() {
    page_->clear();
    if (courseId_) {
        renderCourse();
    } else {
        renderOverview();
    }
    // The stretch goes in after the rows, so spare height collects below them and the cards stay
    // at the top.
    page_->column()->addStretch(1);
}

void CourseCreditsPage::renderOverview() {
    QVBoxLayout* column = page_->column();
    const std::shared_ptr<std::optional<UserProfile>> profile = container_.read(currentUserProfileProvider);
    // Three things are tested in turn: the pointer, the profile inside it, and its credits. If one
    // of them tests false the tile shows a dash, so the page can draw before the profile is there.
    const QString total = profile && *profile && (*profile)->credits ? profileNumberText((*profile)->credits)
                                                                      : QStringLiteral("—");
    column->addWidget(courseValueTile(QStringLiteral("credits-total"), courseGlyph::school,
                                      appInlineText(this, "总学分", "總學分", "Total credits"), total, CourseTileEnd::none,
                                      {}, appInlineText(this, "每一份努力，都在这里积累", "每一份努力，都在這裡累積", "Every effort adds up")));
    column->addWidget(courseHeading(appInlineText(this, "课程学分", "課程學分", "Credits by course")));
    const AsyncValue<std::vector<Course>> courses = container_.read(myCoursesProvider)->state();
    // The heading above and the credit history tile below lie outside this card, so a course read
    // that is loading or has failed replaces the list of courses and leaves the rest of the
    // overview usable.
    column->addWidget(creditReadView(courses, retry(), [this](const std::vector<Course>& items) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        for (const Course& course : items) {
            // Courses that cannot be opened get neither a tile nor a subscription, so their credit
            // summaries are not asked for here.
            if (!course.canOpen()) {
                continue;
            }
            const qint64 courseId = course.id();
            // Each tile asks for its course's summary and shows it once one is known.
            if (!creditWatches_.contains(courseId)) {
                // The map keeps one subscription per course id across renders. The check must come
                // before the call, because emplace would evaluate listen() first and then discard
                // the result on a duplicate id. When a summary changes, the callback redraws the
                // overview with the new subtitle.
                creditWatches_.emplace(courseId, container_.listen(courseCreditsProvider(courseId), [this] { render(); }));
            }
            // A null pointer means no summary is at hand yet. That case and a summary without
            // course credits share the neutral subtitle, so the tile can be tapped from the start
            // and gains its figure on a later render.
            const CourseCredits* credits = cachedValueOrNull(container_.read(courseCreditsProvider(courseId))->state());
            const QString subtitle = credits && credits->hasCourseCredits()
                                         ? credits->courseCreditsText() +
                                               appInlineText(this, " 学分", " 學分", " credits")
                                         : appInlineText(this, "查看课程学分", "查看課程學分", "View course credits");
            list->addWidget(courseTile({.objectName = QStringLiteral("credits-course"),
                                        .glyph = courseGlyph::book,
                                        .title = course.name(),
                                        .subtitle = subtitle,
                                        .onTap = [this, courseId] {
                                            // The builder captures the container itself through
                                            // this reference, plus the id by value, and not the
                                            // page. Building the new page therefore does not read
                                            // members of this one.
                                            ProviderContainer& container = container_;
                                            tasks_.start(pushPracticePage(this, [&container, courseId]() {
                                                return static_cast<QWidget*>(new CourseCreditsPage(container, courseId));
                                            }));
                                        }}));
        }
        // Counts the tiles and not the courses: with two courses that both fail canOpen(), `items`
        // holds two but the layout holds none, and the note must still appear. The test relies on
        // courseListBox handing back an empty layout.
        if (list->count() == 0) {
            list->addWidget(courseNoteCard(appInlineText(this, "参加课程后，可在这里查看学分", "參加課程後，可在這裡查看學分",
                                                         "Your course credits will appear here after you join a course"),
                                           QStringLiteral("credits-no-course")));
        }
        return box;
    }));
    column->addWidget(courseTile({.objectName = QStringLiteral("credits-ledger-entry"),
                                  .glyph = courseGlyph::receipt,
                                  .title = appInlineText(this, "学分明细", "學分明細", "Credit history"),
                                  .onTap = [this] {
                                      ProviderContainer& container = container_;
                                      tasks_.start(pushPracticePage(this, [&container]() {
                                          return static_cast<QWidget*>(new CreditLedgerPage(container));
                                      }));
                                  }}));
}

// Draws the course view from a single summary read. The total comes first and stands outside the
// try block, so stage data that cannot be read costs the stage section and not the total above it.
void CourseCreditsPage::renderCourse() {
    QVBoxLayout* column = page_->column();
    const AsyncValue<CourseCredits> summary = container_.read(courseCreditsProvider(*courseId_))->state();
    column->addWidget(creditReadView(summary, retry(), [this](const CourseCredits& credits) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        list->addWidget(courseValueTile(
            QStringLiteral("course-credits-total"), courseGlyph::school,
            appInlineText(this, "本课程学分", "本課程學分", "Course credits"),
            credits.courseCreditsText(), CourseTileEnd::none, {},
            featureMessage(AppLocalizations::of(this), QStringLiteral("所有课程总学分 {p0}"),
                           {MessageArgument(credits.totalCreditsText())})));
        list->addWidget(courseHeading(appInlineText(this, "各阶学分", "各階學分", "Credits by stage")));
        list->addWidget(courseLine(appInlineText(this, "每份作业取各期最高正式成绩，计入对应阶的学分。",
                                                 "每份作業取各期最高正式成績，計入對應階的學分。",
                                                 "Each assignment’s highest published score across terms counts toward its stage.")));
        // Stages and assignment bests that are not lists of objects are a data error, shown in their place.
        try {
            // stages() and bests() may throw on malformed data. An empty stage list returns before
            // bests() is touched, so the empty note shows whatever state the bests are in.
            // Otherwise bests() is read ahead of the first card, so a failure there leaves the
            // error line without half a list of stages above it.
            const std::vector<CourseCreditStage> stages = credits.stages();
            if (stages.empty()) {
                list->addWidget(courseNoteCard(appInlineText(this, "成绩公布后，学分会显示在这里", "成績公布後，學分會顯示在這裡",
                                                             "Credits will appear here when grades are published"),
                                               QStringLiteral("course-credits-empty")));
                return box;
            }
            const std::vector<CourseAssignmentBest> bests = credits.bests();
            // Subscribes before the cards are built, as assignmentRow() reads the same providers.
            // A name that arrives later then triggers a render that replaces the row's generic
            // title.
            watchAssignments(bests);
            for (const CourseCreditStage& stage : stages) {
                list->addWidget(stageCard(stage, bests));
            }
        } catch (const DataFormatException&) {
            list->addWidget(courseLine(featureError(AppLocalizations::of(this), std::current_exception()),
                                       QStringLiteral("course-credits-error")));
        }
        return box;
    }));
}

// Adds a watch for assignments not yet watched, keyed by assignment id alone because the course is
// fixed for the page. It runs on each successful course render, so without the lookup the
// subscriptions would be made again every time. Two bests for the same assignment share one entry.
void CourseCreditsPage::watchAssignments(const std::vector<CourseAssignmentBest>& bests) {
    for (const CourseAssignmentBest& best : bests) {
        const qint64 assignmentId = best.assignmentId();
        if (!assignmentWatches_.contains(assignmentId)) {
            assignmentWatches_.emplace(assignmentId,
                                       container_.listen(courseCreditAssignmentProvider({assignmentId, *courseId_}),
                                                         [this] { render(); }));
        }
    }
}

// Builds one stage's card from the bests that belong to it; the full list is passed in and
// filtered here. The credits on the card's header come from the stage itself and are not a sum of
// the rows, so the two are independent figures from the service.
QWidget* CourseCreditsPage::stageCard(const CourseCreditStage& stage, const std::vector<CourseAssignmentBest>& bests) {
    QVBoxLayout* list = nullptr;
    QWidget* body = courseListBox(list);
    int rows = 0;
    for (const CourseAssignmentBest& best : bests) {
        if (best.inStage(stage)) {
            ++rows;
            list->addWidget(assignmentRow(best));
        }
    }
    if (rows == 0) {
        list->addWidget(courseLine(appInlineText(this, "暂未获得作业学分", "暫未獲得作業學分", "No assignment credits yet"),
                                   QStringLiteral("course-credits-no-assignment")));
    }
    const QString name = stage.name();
    // The course id and stage id together name the card: course 7 and stage 3 give
    // "credit-stage-7-3". The key goes by id, so a card keeps its open state when its stage is
    // renamed or moves in the list.
    const QString key = QStringLiteral("credit-stage-%1-%2").arg(*courseId_).arg(stage.id());
    return courseExpandingCard({.objectName = QStringLiteral("course-credits-stage"),
                                .glyph = courseGlyph::layers,
                                .title = name.isEmpty() ? appInlineText(this, "学分", "學分", "Credits") : name,
                                .trailing = stage.effectiveCreditsText() + appInlineText(this, " 学分", " 學分", " credits"),
                                .body = body,
                                .expanded = expandedStages_.contains(key),
                                .onToggle = [this, key](bool open) {
                                    // Records the toggle without a render. The set is read again
                                    // as `expanded` when the cards are next rebuilt, so a refresh
                                    // or a late assignment name does not fold a card the user has
                                    // opened.
                                    if (open) {
                                        expandedStages_.insert(key);
                                    } else {
                                        expandedStages_.remove(key);
                                    }
                                }});
}

// Joins two sources: the credits, submission and term id come from `best`, the names from the
// assignment's own provider. Until that provider has a value the row shows a generic title and no
// term, yet its credits are already right and it can already be opened.
QWidget* CourseCreditsPage::assignmentRow(const CourseAssignmentBest& best) {
    const qint64 assignmentId = best.assignmentId();
    const CourseCreditAssignment* assignment =
        cachedValueOrNull(container_.read(courseCreditAssignmentProvider({assignmentId, *courseId_}))->state());
    const QString title = assignment ? assignment->name() : QString();
    // An empty submission id means there is nothing to open, so the chevron and the tap handler
    // are both left out. The two conditions must stay in step, or a row would promise a page it
    // does not open.
    const QString submissionId = best.bestSubmissionId();
    const QString termName = assignment ? assignment->termName(best.bestTermId()) : QString();
    const qint64 courseId = *courseId_;
    return courseTile(
        {.objectName = QStringLiteral("course-credits-assignment"),
         .title = title.isEmpty() ? appInlineText(this, "作业最高成绩", "作業最高成績", "Best assignment score") : title,
         .subtitle = termName,
         .trailing = best.effectiveCreditsText() + appInlineText(this, " 学分", " 學分", " credits"),
         .end = submissionId.isEmpty() ? CourseTileEnd::none : CourseTileEnd::chevron,
         .onTap = submissionId.isEmpty() ? std::function<void()>()
                                         : [this, courseId, submissionId] {
                                               ProviderContainer& container = container_;
                                               tasks_.start(pushPracticePage(this, [&container, courseId,
                                                                                    submissionId]() {
                                                   return static_cast<QWidget*>(
                                                       new CourseSubmissionPage(container, courseId, submissionId));
                                               }));
                                           }});
}

// The callback captures this page, so it must not be kept beyond it. It goes to error cards that
// sit in the page's own column.
std::function<void()> CourseCreditsPage::retry() {
    return [this] { refresh().then([] {}); };
}

QCoro::Task<> CourseCreditsPage::refresh() {
    // The page may be gone by the time an awaited read settles. Members are therefore read before
    // the first co_await, and after it the code works on locals alone; keep to that when adding
    // steps.
    ProviderContainer& container = container_;
    if (courseId_) {
        // Invalidates before reading, so that the wait is for the new read. invalidateAll drops
        // the details of assignments in other courses too. The wait covers the summary alone, and
        // assignment names come in later through their watches.
        courseCreditAssignmentProvider.invalidateAll(container);
        container.invalidate(courseCreditsProvider(*courseId_));
        auto settling = creditReadSettled(container.read(courseCreditsProvider(*courseId_)));
        co_await std::move(settling);
        co_return;
    }
    container.invalidate(myCoursesProvider);
    courseCreditsProvider.invalidateAll(container);
    // Both tasks are created before either is awaited, so the course list and the profile load
    // side by side. The per-course summaries are invalidated but not waited for; their tiles
    // update through creditWatches_.
    auto courses = creditReadSettled(container.read(myCoursesProvider));
    auto profile = container.read(profileControllerProvider)->loadUserProfile();
    co_await std::move(courses);
    co_await std::move(profile);
}

// Sets up the paged list's parameters, then the app bar and the list. The repository and user id
// are read once here, so the page stays with the user it was opened for.
CreditLedgerPage::CreditLedgerPage(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("credit-ledger-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::shared_ptr<CoursesRepository> repository = container.read(coursesRepositoryProvider);
    AppPagedList<CourseCreditLogEntry>::Params params;
    params.query = Json{{"user", json::toStd(*container.read(currentUserIdProvider))}};
    params.cacheNamespace = QStringLiteral("credit-ledger");
    // Gives one key per page number, for instance "credit-logs:2" for page 2.
    params.legacySnapshotKey = [](int page) { return QStringLiteral("credit-logs:") + QString::number(page); };
    params.loadPage = [repository](int page) { return creditLedgerPage(repository, page); };
    params.itemKey = [](const CourseCreditLogEntry& entry) { return entry.key(); };
    params.itemBuilder = [](QWidget* context, const CourseCreditLogEntry& entry) -> QWidget* {
        const QString amount = entry.amountText();
        // The sign is read from the text: "-5" gets the minus glyph and the error colour, while
        // "5" or "0" counts as a gain. This depends on amountText() starting a loss with the plain
        // ASCII hyphen.
        const bool loss = amount.startsWith(u'-');
        const auto& scheme = AppTheme::of(context)->scheme;
        const QColor colour = loss ? scheme.error : scheme.primary;
        const QString description = entry.description();
        auto* balances = new QWidget;
        auto* row = new QHBoxLayout(balances);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(courseLine(appInlineText(context, "变动前 ", "變動前 ", "Before: ") +
                                      entry.creditsBeforeText(),
                                  QStringLiteral("credit-ledger-before")),
                       1);
        row->addWidget(courseLine(appInlineText(context, "变动后 ", "變動後 ", "After: ") +
                                      entry.creditsAfterText(),
                                  QStringLiteral("credit-ledger-after")),
                       1);
        return courseExpandingCard(
            {.objectName = QStringLiteral("credit-ledger-entry"),
             .glyph = loss ? courseGlyph::minus : courseGlyph::plus,
             .glyphColor = colour,
             .title = description.isEmpty() ? appInlineText(context, "学分变动", "學分變動", "Credit change") : description,
             .titleLines = 2,
             .subtitle = courseTimeText(context, entry.createdAt()),
             .trailing = amount,
             .trailingColor = colour,
             .body = balances});
    };
    params.emptyView = [this] {
        return courseNoteCard(appInlineText(this, "还没有学分变动记录", "還沒有學分變動記錄", "No credit changes yet"),
                              QStringLiteral("credit-ledger-empty"));
    };
    // The bar is built before list_ is set, which works because the lambda reads list_ when it is
    // run. It must not be run before the assignment below.
    layout->addWidget(new AppRefreshAppBar({.title = appInlineText(this, "学分明细", "學分明細", "Credit history"),
                                            .refresh = [this]() -> QCoro::Task<> { return list_->refresh(); },
                                            .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh")}));
    list_ = new AppPagedList<CourseCreditLogEntry>(std::move(params));
    list_->setObjectName(QStringLiteral("credit-ledger-list"));
    layout->addWidget(new AdaptiveContentFrame(list_, 1180), 1);
}

// The container is captured by reference and has to outlive the builder. A call makes a new page,
// and since it passes an id this is the course view and not the overview.
RouteViewBuilder courseCreditsPageBuilder(ProviderContainer& container, qint64 courseId) {
    return [&container, courseId]() { return static_cast<QWidget*>(new CourseCreditsPage(container, courseId)); };
}

}  // namespace verdane
