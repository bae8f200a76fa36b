/*
 * Builds a fresh CalendarScheduleList whenever the calendar, a missed page or the number of pages
 * changes, and swaps it for the old one. A new calendar or one more page rebuilds at once, while
 * page changes go through scheduleRebuild(). Nothing is built before the first setCalendar().
 */
#include "features/practice/presentation/widgets/calendar_compact_schedule_list.h"

#include "core/di/provider.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"

#include <QVBoxLayout>

namespace verdane {

CalendarCompactScheduleList::CalendarCompactScheduleList(ProviderContainer& container, PracticePageOpeners openers,
                                                         QWidget* parent)
    : QWidget(parent), container_(container), openers_(std::move(openers)) {
    setObjectName(QStringLiteral("calendar-home-content"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    watchPages();
}

void CalendarCompactScheduleList::setCalendar(PracticeCalendar calendar) {
    calendar_ = std::move(calendar);
    rebuild();
}

// Subscribes only to pages that have no subscription yet, so it can be called again after each
// increase of missedPages_.
void CalendarCompactScheduleList::watchPages() {
    const auto queue = [self = QPointer<CalendarCompactScheduleList>(this)] {
        if (self) {
            self->scheduleRebuild();
        }
    };
    // Listening keeps the pages alive; the container releases them with this list.
    while (int(pageSubscriptions_.size()) < missedPages_) {
        const int page = int(pageSubscriptions_.size()) + 1;
        pageSubscriptions_.push_back(
            std::make_shared<ProviderSubscription>(container_.listen(practiceCalendarMissedProvider(page), queue)));
    }
}

void CalendarCompactScheduleList::scheduleRebuild() {
    // Several pages changing in one turn share a single rebuild.
    if (rebuildQueued_) {
        return;
    }
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a change reported while it runs can queue the next
            // one.
            rebuildQueued_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void CalendarCompactScheduleList::rebuild() {
    if (!calendar_) {
        return;
    }
    CalendarScheduleList::Params params;
    params.calendar = *calendar_;
    if (const auto* entries = container_.read(practiceEntriesProvider)->state().valueOrNull()) {
        params.entries = practiceEntries(*entries);
    }
    params.now = (*container_.read(practiceClockProvider))();
    params.compact = true;
    params.openers = openers_;
    for (int page = 1; page <= missedPages_; ++page) {
        const AsyncValue<Json> read = container_.read(practiceCalendarMissedProvider(page))->state();
        if (const Json* value = read.valueOrNull()) {
            params.missedPages.push_back(PracticeMissedPage::fromJson(*value));
        }
        // Earlier pages without a value are left out silently; only the last page's loading and
        // error states reach the list.
        if (page == missedPages_) {
            params.lastPageLoading = read.isLoading();
            params.lastPageFailed = read.hasError();
        }
    }
    // The callbacks keep the page count this list was built with, so that a late call from a
    // replaced list can be recognised.
    const int builtWith = missedPages_;
    const auto self = QPointer<CalendarCompactScheduleList>(this);
    params.moreMissed = [self, builtWith] {
        if (self) {
            self->showMorePages(builtWith);
        }
    };
    params.retryMissed = [self, builtWith] {
        if (self) {
            self->container_.invalidate(practiceCalendarMissedProvider(builtWith));
        }
    };
    if (list_) {
        // Deleted later because the rebuild may have been started by a callback of this very list.
        list_->hide();
        list_->deleteLater();
    }
    list_ = new CalendarScheduleList(container_, std::move(params));
    layout()->addWidget(list_);
}

void CalendarCompactScheduleList::showMorePages(int builtWith) {
    // With one page shown, a first call raises the count to 2; a second call from the same old
    // list still carries 1 and is ignored, so no page is skipped.
    if (builtWith != missedPages_) {
        return;
    }
    ++missedPages_;
    watchPages();
    rebuild();
}

}  // namespace verdane
