/*
 * Gathers missed slots page by page and keeps a copy of the practice entries beside them. Each
 * successful load appends slots not yet held and moves the page number on, while a failed one
 * changes nothing but the flags. The entries are refreshed through a subscription, and the visible
 * list is computed from both on demand, so a newly recorded slot disappears without loading a
 * page.
 */
#include "features/practice/application/practice_calendar_missed_controller.h"

#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"

#include <QTimer>

#include <set>

namespace verdane {

std::vector<CalendarSlot> PracticeCalendarMissedState::visible() const {
    std::set<QString> recorded;
    for (const Json& entry : entries) {
        // Entries of another status don't hide a slot, so it shows again once its entry is no
        // longer active.
        if (practice_json::optionalText(entry, "status") == QStringLiteral("ACTIVE")) {
            if (const auto occurrence = practice_json::optionalText(entry, "occurrenceId")) {
                recorded.insert(*occurrence);
            }
        }
    }
    std::vector<CalendarSlot> shown;
    for (const CalendarSlot& slot : items) {
        if (!recorded.contains(slot.taskId().value_or(QString()))) {
            shown.push_back(slot);
        }
    }
    return shown;
}

PracticeCalendarMissedController::PracticeCalendarMissedController(ProviderContainer& container)
    : StateNotifier<PracticeCalendarMissedState>(PracticeCalendarMissedState{}), container_(container) {
    // The read waits for the next turn of the event loop, outside the provider's notification;
    // with `this` as context, Qt drops it if the controller is destroyed first.
    entriesWatch_ = std::make_shared<ProviderSubscription>(container_.listen(practiceEntriesProvider, [this] {
        QTimer::singleShot(0, this, [this] { readEntries(); });
    }));
    readEntries();
}

PracticeCalendarMissedController::~PracticeCalendarMissedController() = default;

void PracticeCalendarMissedController::readEntries() {
    if (!mounted()) {
        return;
    }
    try {
        const AsyncValue<std::vector<Json>> entries = container_.read(practiceEntriesProvider)->state();
        if (entries.hasValue()) {
            update([&](PracticeCalendarMissedState& s) { s.entries = entries.value(); });
        }
    } catch (...) {
        // Signed out: no entries.
    }
}

QCoro::Task<> PracticeCalendarMissedController::load(bool reset) {
    if (state().loading) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](PracticeCalendarMissedState& s) {
        s.loading = true;
        s.failed = false;
    });
    // The state's page is the next one to read, not the last one read.
    const int page = reset ? 1 : state().page;
    Json answer;
    bool failed = false;
    try {
        const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
        auto reading = repository->missedCalendarPage(page);
        answer = co_await std::move(reading);
        // Read every slot now: an unreadable page fails as a whole.
        for (Json& element : practice_json::objectsUnder(answer, "content")) {
            CalendarSlot(std::move(element)).id();
        }
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    update([&](PracticeCalendarMissedState& s) {
        s.loading = false;
        if (failed) {
            s.failed = true;
            // Items and page stay as they were, even on a reset, so the next plain load asks for
            // the same page again.
            return;
        }
        if (reset) {
            s.page = 1;
            s.items.clear();
        }
        // Seeded with the slots already held, so a repeat is dropped whether it comes from an
        // earlier page or this one: holding a and b, a page of b, c, c adds only c.
        std::set<QString> seen;
        for (const CalendarSlot& slot : s.items) {
            seen.insert(slot.id());
        }
        for (Json& element : practice_json::objectsUnder(answer, "content")) {
            CalendarSlot slot(std::move(element));
            if (seen.insert(slot.id()).second) {
                s.items.push_back(std::move(slot));
            }
        }
        const auto last = answer.find("last");
        // Only an explicit false promises more; a missing or non-boolean field ends the paging.
        s.hasMore = last != answer.end() && last->is_boolean() && !last->get<bool>();
        // After a reset this leaves 2, the page to read next.
        ++s.page;
    });
}

void PracticeCalendarMissedController::recorded() { container_.invalidate(practiceRemoteCalendarProvider); }

}  // namespace verdane
