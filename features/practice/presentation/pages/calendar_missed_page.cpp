/*
 * Lists missed slots as tiles and lets a slot of a known plan be recorded late. The controller
 * holds the loaded slots and the loading, failure and more-to-come flags; a state change it
 * reports runs render(), which empties the body and builds it again. Tapping a tile runs record(),
 * which opens the composer and then loads the list afresh.
 */
#include "features/practice/presentation/pages/calendar_missed_page.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/practice/application/practice_calendar_missed_controller.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_page_frame.h"
#include "features/practice/presentation/widgets/calendar_text.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

PracticeCalendarMissedPage::PracticeCalendarMissedPage(ProviderContainer& container, PracticeCalendar calendar,
                                                       QWidget* parent)
    : QWidget(parent), container_(container), calendar_(std::move(calendar)),
      controller_(std::make_shared<PracticeCalendarMissedController>(container)) {
    setObjectName(QStringLiteral("calendar-missed-page"));
    frame_ = new CalendarPageFrame(900, [this] { render(); });
    list_ = frame_->body();
    list_->setSpacing(8);
    new AppPullToRefresh(frame_->scroll(), [controller = controller_] { return controller->load(true); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    controller_->listen(this, [this](const PracticeCalendarMissedState&) { render(); });
    render();
    // The first load waits for the event loop, so the starting state is drawn before it begins.
    // With the page as context the timer is dropped if the page goes first. Letting go of the task
    // object does not stop the load; it runs on by itself.
    QTimer::singleShot(0, this, [controller = controller_] {
        auto loading = controller->load(true);
        Q_UNUSED(loading);
    });
}

// Handlers may still share ownership of the controller, so releasing the page's pointer alone
// might not end it.
PracticeCalendarMissedPage::~PracticeCalendarMissedPage() { controller_->dispose(); }

// Takes the slot by value because the coroutine outlives the tap that began it, and a render() in
// the meantime removes the tile it came from.
QCoro::Task<> PracticeCalendarMissedPage::record(CalendarSlot slot) {
    std::optional<PracticePlan> plan;
    // A slot without a plan id matches no plan and ends at the return below, as does one whose
    // plan is not in the calendar. render() gives slots of unknown plans no tap, but this method
    // is public and checks for itself.
    for (const PracticePlan& each : calendar_.plans()) {
        if (slot.planId() == each.id()) {
            plan = each;
        }
    }
    if (!plan) {
        co_return;
    }
    // The page can be closed while the composer is open, so members are touched after the wait
    // only if this pointer still stands.
    const auto self = QPointer<PracticeCalendarMissedPage>(this);
    PracticeComposerOpening opening;
    opening.type = plan->type();
    opening.plan = plan;
    opening.occurrence = slot.occurrence();
    auto composing = showPracticeEntryComposer(this, container_, std::move(opening), openPracticeLearning);
    co_await std::move(composing);
    if (self) {
        // Nothing here looks at how the composer ended, so the list is loaded again even when no
        // entry was made.
        controller_->recorded();
        auto loading = controller_->load(true);
        co_await std::move(loading);
    }
}

void PracticeCalendarMissedPage::render() {
    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "待补记", "待補記", "Missed items");
    frame_->setAppBar(std::move(bar));
    // Everything below appends to the same layout; without clearing it first, each state change
    // would add another copy of the list.
    frame_->clearBody();
    const PracticeCalendarMissedState& state = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    const std::map<QString, QString> names = calendarPlanNames(calendar_.plans());
    const std::vector<CalendarSlot> visible = state.visible();
    for (const CalendarSlot& slot : visible) {
        const auto plan = names.find(slot.planId().value_or(QString()));
        // A slot without a usable time is still listed, with the time text for 0, rather than
        // dropped.
        const qint64 at = practice_json::optionalInteger(slot.json(), "scheduledAt").value_or(0);
        // Stays empty when the plan is not found; the tile then has no plan name and no tap
        // action.
        std::function<void()> tap;
        if (plan != names.end()) {
            // The slot is copied into the handler because the visible list is a local that ends
            // with render().
            tap = [guard = QPointer<PracticeCalendarMissedPage>(this), slot] {
                if (guard) {
                    auto recording = guard->record(slot);
                    Q_UNUSED(recording);
                }
            };
        }
        auto* tile = new CalendarNavigationTile(
            {.glyph = calendar_glyph::editNote,
             .title = calendarItemText(texts, slot),
             .subtitle = (plan != names.end() ? plan->second : QString()) + QStringLiteral(" · ") + practiceTime(texts, at),
             .onTap = tap}, frame_->bodyWidget());
        tile->setObjectName(QStringLiteral("calendar-missed-slot-") + slot.id());
        list_->addWidget(tile);
    }
    // Placed after the rows, so a failed load leaves the slots already loaded on screen.
    if (state.failed) {
        auto* failure = new QLabel(appInlineText(this, "暂时无法读取，请联网后重试。已有记录不受影响。",
                                                 "暫時無法讀取，請連線後重試。已有紀錄不受影響。",
                                                 "Unable to load. Reconnect and retry. Your records are safe."));
        failure->setObjectName(QStringLiteral("calendar-missed-failed"));
        failure->setWordWrap(true);
        list_->addWidget(failure);
    }
    // One button serves two cases: it reads Retry after a failure and Load more otherwise. Both
    // call load() without the true that the fresh loads pass.
    if (!state.loading && state.hasMore) {
        auto* more = new QPushButton(state.failed ? appInlineText(this, "重试", "重試", "Retry")
                                                  : appInlineText(this, "加载更多", "載入更多", "Load more"));
        more->setObjectName(QStringLiteral("calendar-missed-more"));
        more->setFlat(true);
        connect(more, &QPushButton::clicked, this, [controller = controller_] {
            auto loading = controller->load();
            Q_UNUSED(loading);
        });
        list_->addWidget(more, 0, Qt::AlignHCenter);
    }
    // An empty list alone does not prove that nothing was missed: while hasMore is set, the user
    // gets the button above instead of this text.
    if (!state.loading && !state.hasMore && visible.empty()) {
        auto* empty = new QLabel(appInlineText(this, "没有待补记的安排", "沒有待補記的安排", "No missed items"));
        empty->setObjectName(QStringLiteral("calendar-missed-empty"));
        empty->setAlignment(Qt::AlignCenter);
        list_->addWidget(empty);
    }
    list_->addStretch(1);
}

}  // namespace verdane
