#pragma once
// The practice history behind the calendar statistics, for the account that
// opened the page: the stored history at once, then a full refresh whose
// result replaces it. Nothing is read or shown once another account is
// signed in. Figures come from calendarStatistics of the snapshot shown.
#include "core/di/state_notifier.h"
#include "features/practice/domain/calendar_statistics.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace verdane {

class ProviderContainer;

struct PracticeCalendarStatisticsState {
    std::optional<PracticeHistorySnapshot> snapshot;
    std::exception_ptr error;
    bool refreshing = false;
    std::optional<QString> planId;
    CalendarStatisticsRange range = CalendarStatisticsRange::month;
};

class PracticeCalendarStatisticsController : public StateNotifier<PracticeCalendarStatisticsState> {
public:
    // How a refresh asked for by the user ended.
    enum class RefreshResult { none, complete, partial, failed };

    explicit PracticeCalendarStatisticsController(ProviderContainer& container);

    bool ownerSignedIn() const;
    // The stored history, then the automatic refresh.
    QCoro::Task<> start();
    QCoro::Task<RefreshResult> refresh(bool automatic = false);
    void choosePlan(std::optional<QString> planId);
    void chooseRange(CalendarStatisticsRange range);
    std::optional<CalendarStatistics> statistics() const;

private:
    ProviderContainer& container_;
    QString owner_;
};

}  // namespace verdane
