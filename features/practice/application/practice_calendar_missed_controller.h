#pragma once
// The pages of the service's missed calendar slots, read one at a time on
// demand (50 a page), each slot id kept once at its first place, and the
// practice entries that hide a slot once its occurrence is recorded.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "features/practice/domain/practice_calendar.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace verdane {

class ProviderContainer;
class ProviderSubscription;

struct PracticeCalendarMissedState {
    std::vector<CalendarSlot> items;
    int page = 1;
    bool loading = false;
    bool hasMore = true;
    bool failed = false;
    std::vector<Json> entries;

    // The slots whose occurrence has no active entry.
    std::vector<CalendarSlot> visible() const;
};

class PracticeCalendarMissedController : public StateNotifier<PracticeCalendarMissedState> {
public:
    explicit PracticeCalendarMissedController(ProviderContainer& container);
    ~PracticeCalendarMissedController() override;

    // Reads the next page, or with `reset` the first page again; ignored while one is read.
    QCoro::Task<> load(bool reset = false);
    // After a slot was recorded from the list.
    void recorded();

private:
    void readEntries();

    ProviderContainer& container_;
    std::shared_ptr<ProviderSubscription> entriesWatch_;
};

}  // namespace verdane
