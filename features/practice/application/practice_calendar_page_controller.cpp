/*
 * Feeds the calendar page from three providers and carries out the actions its user starts there.
 * Changes in the sources are gathered into one queued read that copies what they show into the
 * state. Actions passed to `run` go one at a time, with their error kept in the state and the
 * sources renewed on success; the operations themselves throw to their caller. Adding or
 * cancelling a plan keeps its request id until it succeeds, so a retry is recognisable as the same
 * request. A timer and the return to the foreground renew the remote calendar.
 */
#include "features/practice/application/practice_calendar_page_controller.h"

#include "core/error/platform_errors.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/network/api/user_api.h"
#include "core/platform/settled.h"
#include "core/utils/one_shot_timers.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/calendar_editor_rules.h"

#include <QTimer>
#include <QUuid>

namespace verdane {
namespace {

QString freshCalendarRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A configuration without a version is sent as version 0.
qint64 configurationVersionNumber(const PracticeConfiguration& configuration) {
    return configuration.version().value_or(0);
}

// The value a source shows: its data, or the value it kept through a failure.
template <typename T>
std::optional<T> shownValue(const AsyncValue<T>& value) {
    return value.hasValue() ? std::optional<T>(value.value()) : std::nullopt;
}

}  // namespace

const Provider<OneShotTimers> practiceCalendarTimersProvider{"practiceCalendarTimersProvider",
                                                             [](Ref&) { return systemOneShotTimers(); }};

PracticeCalendarPageController::PracticeCalendarPageController(ProviderContainer& container)
    : StateNotifier<PracticeCalendarPageState>(PracticeCalendarPageState{}), container_(container) {
    // Subscribing comes before the first read, so a change made while reading still queues another
    // one.
    follow();
    read();
}

PracticeCalendarPageController::~PracticeCalendarPageController() = default;

void PracticeCalendarPageController::follow() {
    // Each listener fires when its source changes or is renewed; one queued read takes them all in.
    const auto queueRead = [this] {
        if (readQueued_) {
            return;
        }
        readQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before reading, so a change that arises during the read queues a new one
            // instead of being lost.
            readQueued_ = false;
            read();
        });
    };
    subscriptions_.push_back(
        std::make_shared<ProviderSubscription>(container_.listen(practiceCalendarProvider, queueRead)));
    subscriptions_.push_back(
        std::make_shared<ProviderSubscription>(container_.listen(practiceConfigurationsProvider, queueRead)));
    subscriptions_.push_back(
        std::make_shared<ProviderSubscription>(container_.listen(practiceEntriesProvider, queueRead)));
}

void PracticeCalendarPageController::read() {
    if (!mounted()) {
        return;
    }
    // Starts from the current state, so a source that has no value yet leaves the earlier one on
    // show and `busy` and `error` are untouched.
    PracticeCalendarPageState next = state();
    try {
        const AsyncValue<std::optional<PracticeCalendar>> calendar = container_.read(practiceCalendarProvider)->state();
        // Two optionals are nested here: the outer is empty while nothing has loaded, the inner
        // when the loaded answer is that there is no calendar. The second case is copied and
        // clears the one shown.
        if (const auto shown = shownValue(calendar)) {
            next.calendar = *shown;
        }
        // Written on every read, so the error goes away once the source recovers; it can stand
        // beside a calendar kept from before.
        next.calendarError = calendar.hasError() ? calendar.error() : nullptr;
        if (const auto configurations = shownValue(container_.read(practiceConfigurationsProvider)->state())) {
            next.configurations = *configurations;
        }
        if (const auto entries = shownValue(container_.read(practiceEntriesProvider)->state())) {
            next.entries = practiceEntries(*entries);
        }
    } catch (...) {
        // No account: nothing to read.
        next.calendarError = std::current_exception();
    }
    setState(std::move(next));
}

// Runs one action at a time; a call made while another is running is dropped, not queued. The
// error of the previous action is cleared at the start.
QCoro::Task<> PracticeCalendarPageController::run(Action action) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](PracticeCalendarPageState& s) {
        s.busy = true;
        s.error = nullptr;
    });
    // A failing action comes back as a value, so `busy` is always released while the controller
    // lives.
    auto running = settled(action());
    const Settled<void> ran = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // After a failure the sources are left alone, and what the page shows stays in place beside
    // the error.
    if (!ran.error) {
        container_.invalidate(practiceRemoteCalendarProvider);
        container_.invalidate(practiceConfigurationsProvider);
    }
    update([&ran](PracticeCalendarPageState& s) {
        s.busy = false;
        if (ran.error) {
            s.error = ran.error;
        }
    });
}

// Shows an error that arose outside `run`, without touching `busy`.
void PracticeCalendarPageController::fail(std::exception_ptr error) {
    update([error](PracticeCalendarPageState& s) { s.error = error; });
}

QCoro::Task<> PracticeCalendarPageController::cancelPlan(PracticePlan plan) {
    // The version is part of the key: plan p1 at version 3 gives "p1:3", and cancelling it at
    // version 4 is a separate request with its own id.
    const QString key = plan.id() + QLatin1Char(':') + QString::number(plan.version());
    auto found = cancelRequestIds_.find(key);
    if (found == cancelRequestIds_.end()) {
        found = cancelRequestIds_.emplace(key, freshCalendarRequestId()).first;
    }
    // Copied out, because the map may change while the call is awaited.
    const QString requestId = found->second;
    const auto self = guardOf(this);
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto cancelling = repository->cancelCalendarPlan(plan, requestId);
    co_await std::move(cancelling);
    if (!self) {
        co_return;
    }
    // Reached on success alone. If the call throws, the id stays and the next attempt for the same
    // plan and version sends it again.
    cancelRequestIds_.erase(key);
    // Every missed page watches the remote calendar: renewing it reads them all again.
    container_.invalidate(practiceRemoteCalendarProvider);
}

// The request id belongs to the content: repeating the same version, name and items after a
// failure reuses it, while a change that alters the fingerprint gets a new one. Nothing is renewed
// here; that is left to the caller.
QCoro::Task<> PracticeCalendarPageController::addPlan(std::optional<QString> versionId, QString name,
                                                      QStringList itemIds) {
    const QString fingerprint = calendarPlanFingerprint(versionId, name, itemIds);
    auto found = planRequestIds_.find(fingerprint);
    if (found == planRequestIds_.end()) {
        found = planRequestIds_.emplace(fingerprint, freshCalendarRequestId()).first;
    }
    const QString requestId = found->second;
    Json order = Json::array();
    for (const QString& id : itemIds) {
        order.push_back(json::toStd(id));
    }
    const auto self = guardOf(this);
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto adding = repository->addCalendarPlan(name, versionId, requestId, std::move(order));
    co_await std::move(adding);
    if (self) {
        // Once added, the id is forgotten, so adding the same content again later counts as a new
        // plan, not as a repeat.
        planRequestIds_.erase(fingerprint);
    }
}

// Lists the items of a version for choosing and ordering. An imported version already carries its
// items and is used directly; otherwise the repository is asked, which also needs the
// configuration's id.
QCoro::Task<std::vector<CalendarContentItem>> PracticeCalendarPageController::versionItems(
    QString versionId, std::optional<PracticeConfigurationVersion> imported) {
    std::optional<PracticeConfigurationVersion> version;
    if (imported) {
        version = *imported;
    } else {
        // Holds a copy, not a reference into the state, which may be replaced while the version is
        // being read.
        std::optional<PracticeConfiguration> configuration;
        for (const PracticeConfiguration& each : state().configurations) {
            // Only current versions are matched, so an older version id of a known configuration
            // ends in the StateError below.
            if (each.text("currentVersionId").value_or(QString()) == versionId) {
                configuration = each;
                break;
            }
        }
        if (!configuration) {
            throw StateError(QStringLiteral("No configuration has the version ") + versionId);
        }
        const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
        auto reading = repository->configurationVersion(configuration->text("configurationId").value_or(QString()),
                                                        versionId);
        version = co_await std::move(reading);
    }
    std::vector<CalendarContentItem> items;
    for (const PracticeConfigurationItem& item : version->items()) {
        // Missing fields become empty strings, so the list keeps the length and order of the
        // version's items.
        items.push_back({item.text("itemVersionId").value_or(QString()), item.text("name").value_or(QString())});
    }
    co_return items;
}

QCoro::Task<std::optional<QByteArray>> PracticeCalendarPageController::pickConfiguration() {
    const std::shared_ptr<FeatureFileService> files = container_.read(featureFileServiceProvider);
    auto picking = files->pickConfiguration();
    co_return co_await std::move(picking);
}

// Each call gets a fresh request id, unlike adding a plan: importing the same file twice makes two
// requests.
QCoro::Task<PracticeConfigurationVersion> PracticeCalendarPageController::importFile(Json configuration) {
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto importing = imported(repository->importConfigurationJson(std::move(configuration), freshCalendarRequestId()));
    co_return co_await std::move(importing);
}

QCoro::Task<PracticeConfigurationVersion> PracticeCalendarPageController::importUrl(QString url) {
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto importing = imported(repository->importConfigurationUrl(url, freshCalendarRequestId()));
    co_return co_await std::move(importing);
}

// Shared end of both imports: hands out the version in the answer, or renews the configurations
// and passes the failure on.
QCoro::Task<PracticeConfigurationVersion> PracticeCalendarPageController::imported(
    QCoro::Task<PracticeConfigurationAnswer> importing) {
    const auto self = guardOf(this);
    try {
        const PracticeConfigurationAnswer answer = co_await std::move(importing);
        co_return answer.version();
    } catch (...) {
        // A configuration whose answer was lost may have arrived: it shows before the user retries.
        if (self) {
            container_.invalidate(practiceConfigurationsProvider);
        }
        throw;
    }
}

// Deletes a configuration, or archives it when the service answers that it is in use. Any other
// refusal goes to the caller, and nothing is archived.
QCoro::Task<> PracticeCalendarPageController::removeContent(PracticeConfiguration configuration) {
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const QString id = configuration.text("configurationId").value_or(QString());
    const qint64 version = configurationVersionNumber(configuration);
    // Carries the refusal out of the handler, because C++ doesn't allow co_await inside a catch
    // block.
    bool inUse = false;
    try {
        auto deleting = repository->deleteConfiguration(id, version);
        co_await std::move(deleting);
    } catch (const UserApiException& refusal) {
        if (refusal.errorCode().value_or(QString()) != QLatin1String("PRACTICE_CONFIGURATION_IN_USE")) {
            throw;
        }
        inUse = true;
    }
    if (inUse) {
        auto archiving = repository->archiveConfiguration(id, version, true);
        co_await std::move(archiving);
    }
    // The list itself is dropped here, but the read is awaited, so its failure fails the whole
    // removal although the delete or archive has already happened.
    auto reading = repository->configurations();
    co_await std::move(reading);
}

// The counterpart of archiving: the same call with false, followed by the same awaited read of the
// list.
QCoro::Task<> PracticeCalendarPageController::restoreContent(PracticeConfiguration configuration) {
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto restoring = repository->archiveConfiguration(configuration.text("configurationId").value_or(QString()),
                                                      configurationVersionNumber(configuration), false);
    co_await std::move(restoring);
    auto reading = repository->configurations();
    co_await std::move(reading);
}

QCoro::Task<PracticeConfigurationVersion> PracticeCalendarPageController::currentVersion(
    PracticeConfiguration configuration) {
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    // No version id is passed, unlike in versionItems, which names the one it wants.
    auto reading = repository->configurationVersion(configuration.text("configurationId").value_or(QString()));
    co_return co_await std::move(reading);
}

void PracticeCalendarPageController::startTimer() {
    // Built on the first start and kept through a stop, so later starts reuse the same timer.
    if (!timer_) {
        timer_ = std::make_unique<RepeatingTimer>(container_.read(practiceCalendarTimersProvider),
                                                  std::chrono::seconds(60), [this] { tick(); });
    }
    timer_->start();
}

void PracticeCalendarPageController::stopTimer() {
    if (timer_) {
        timer_->stop();
    }
}

void PracticeCalendarPageController::tick() {
    // A tick is skipped, not postponed, while an action runs or the page is in the background; the
    // next one comes a minute later.
    if (!mounted() || state().busy || !foreground_) {
        return;
    }
    container_.invalidate(practiceRemoteCalendarProvider);
}

void PracticeCalendarPageController::setForeground(bool foreground) {
    // Only the change from background to foreground counts, so repeated foreground reports don't
    // renew the calendar again. It makes up for the ticks skipped meanwhile.
    const bool returned = foreground && !foreground_;
    foreground_ = foreground;
    if (returned) {
        container_.invalidate(practiceRemoteCalendarProvider);
    }
}

void PracticeCalendarPageController::calendarChanged() { container_.invalidate(practiceRemoteCalendarProvider); }

QCoro::Task<bool> PracticeCalendarPageController::refresh() {
    auto refreshing = refreshPracticeHome(container_, false);
    co_return co_await std::move(refreshing);
}

}  // namespace verdane
