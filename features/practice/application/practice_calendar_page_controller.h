#pragma once
// What the practice calendar page shows and does: the calendar (the stored
// copy at once, then the service's), the content configurations and the
// practice entries, each followed as the container renews it; one action at a
// time under the busy state with its failure kept for the error line; the
// request ids of plan creations and plan endings kept while the page lives;
// the 60 s re-read while the app is in the foreground and the page is idle.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/domain/practice_entry.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class OneShotTimers;
class RepeatingTimer;

// The timers of the calendar pages' periodic re-read; tests give manual ones.
extern const Provider<OneShotTimers> practiceCalendarTimersProvider;

struct PracticeCalendarPageState {
    std::optional<PracticeCalendar> calendar;
    // The calendar read failed (a calendar may still be shown from before).
    std::exception_ptr calendarError;
    std::vector<PracticeConfiguration> configurations;
    std::vector<PracticeEntry> entries;
    bool busy = false;
    // The failure of the last action, until the next one starts.
    std::exception_ptr error;
};

// One item of a plan's content: {id, name}.
struct CalendarContentItem {
    QString id;
    QString name;
    bool operator==(const CalendarContentItem&) const = default;
};

class PracticeCalendarPageController : public StateNotifier<PracticeCalendarPageState> {
public:
    using Action = std::function<QCoro::Task<>()>;

    explicit PracticeCalendarPageController(ProviderContainer& container);
    ~PracticeCalendarPageController() override;

    // Runs `action` unless one runs already; then re-reads the calendar and the
    // configurations. A failure goes into the state; none leaves this call.
    QCoro::Task<> run(Action action);
    // Stores a failure of a step outside `run` for the error line.
    void fail(std::exception_ptr error);

    // Ends the plan under the request id kept for its id and version; then the
    // missed pages are read again.
    QCoro::Task<> cancelPlan(PracticePlan plan);
    // The save step of a plan creation: one request id per fingerprint until it succeeds.
    QCoro::Task<> addPlan(std::optional<QString> versionId, QString name, QStringList itemIds);
    // The items of a configuration version: `imported`, else the version of the
    // configuration whose current version is `versionId`.
    QCoro::Task<std::vector<CalendarContentItem>> versionItems(QString versionId,
                                                               std::optional<PracticeConfigurationVersion> imported);
    // The text of the JSON file the user picks as its UTF-8 bytes, or none when cancelled.
    QCoro::Task<std::optional<QByteArray>> pickConfiguration();
    // Imports and answers the import's version object (with its name, version id and items).
    QCoro::Task<PracticeConfigurationVersion> importFile(Json configuration);
    QCoro::Task<PracticeConfigurationVersion> importUrl(QString url);
    // Deletes the configuration, or archives it when a plan uses it; then re-reads the configurations.
    QCoro::Task<> removeContent(PracticeConfiguration configuration);
    QCoro::Task<> restoreContent(PracticeConfiguration configuration);
    QCoro::Task<PracticeConfigurationVersion> currentVersion(PracticeConfiguration configuration);

    // The periodic re-read, while the page is shown.
    void startTimer();
    void stopTimer();
    // Whether the app is in the foreground (it is when the page opens); a
    // return to it re-reads the calendar, also while busy.
    void setForeground(bool foreground);
    // After the weekly editor or the composer closed.
    void calendarChanged();
    // Refreshes the practice data; true when every read succeeded.
    QCoro::Task<bool> refresh();

    // The request ids kept, for tests.
    const std::map<QString, QString>& planRequestIds() const { return planRequestIds_; }
    const std::map<QString, QString>& cancelRequestIds() const { return cancelRequestIds_; }

private:
    // The import's version object; a failure re-reads the configurations too.
    QCoro::Task<PracticeConfigurationVersion> imported(QCoro::Task<PracticeConfigurationAnswer> importing);
    void follow();
    void read();
    void tick();

    ProviderContainer& container_;
    std::vector<std::shared_ptr<ProviderSubscription>> subscriptions_;
    std::unique_ptr<RepeatingTimer> timer_;
    bool readQueued_ = false;
    bool foreground_ = true;
    std::map<QString, QString> planRequestIds_;
    std::map<QString, QString> cancelRequestIds_;
};

}  // namespace verdane
