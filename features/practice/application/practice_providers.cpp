/*
 * Wires the practice data into the container as providers that rebuild when something they watch
 * changes. Remote providers ask the repository for fresh data, and all but the schedules and
 * missed pages start from their previous value. The local-first ones show the remote value or fall
 * back to the stored copy. A build that finds no account becomes a source that carries the
 * failure, while the repository, gate and history service throw. A home refresh passes the gate,
 * starts four reads and only then drops the remotes, so the rebuilt providers share those reads.
 */
#include "features/practice/application/practice_providers.h"

#include "core/database/account_document_store.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/domain/offline_record_queue.h"
#include "features/practice/application/practice_history_service.h"
#include "features/practice/application/practice_refresh_gate.h"
#include "features/practice/application/practice_source_memory.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/infrastructure/practice_repository_impl.h"

#include <QDateTime>

namespace verdane {

namespace {

using Repository = std::shared_ptr<PracticeRepository>;

// The repository of the signed-in account. The stores are watched first, so a
// dependant of a failed build (no account) still rebuilds at sign-in.
Repository watchPracticeRepository(Ref& ref) {
    ref.watch(offlineRecordQueueProvider);
    ref.watch(accountDocumentStoreProvider);
    return ref.watch(practiceRepositoryProvider);
}

// Turns a stored exception into a task that fails when awaited, so a missing account reaches the
// page as the state of a source and not as a throw from the provider's build.
template <typename T>
QCoro::Task<T> practiceFailedRead(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    // Never reached; the co_return makes this a coroutine, without which the rethrow would leave
    // the call itself. It also means T needs a default constructor.
    co_return T{};
}

// A source of `T` over the repository; without an account it holds the repository's failure.
template <typename T, typename Read>
std::shared_ptr<PracticeAsyncSource<T>> practiceSource(Ref& ref, Read read) {
    Repository repository;
    try {
        repository = watchPracticeRepository(ref);
    } catch (...) {
        // The exception is captured while its handler is active, because std::current_exception()
        // gives null outside one.
        return std::make_shared<PracticeAsyncSource<T>>(
            [failure = std::current_exception()] { return practiceFailedRead<T>(failure); });
    }
    // The lambda owns the repository, so a read started later still has it even if the provider
    // has been rebuilt with another one by then.
    return std::make_shared<PracticeAsyncSource<T>>([repository, read] { return read(repository); });
}

// Like practiceSource, but the source starts from the value kept under `name` and leaves its own
// there when dropped. Each caller needs its own name: the memory holds values as std::any, and
// taking one out as a different T throws std::bad_any_cast. The failure path does not touch the
// memory, so a kept value stays where it is.
template <typename T, typename Read>
std::shared_ptr<PracticeAsyncSource<T>> rememberedRemote(Ref& ref, const QString& name, Read read) {
    Repository repository;
    try {
        repository = watchPracticeRepository(ref);
    } catch (...) {
        return std::make_shared<PracticeAsyncSource<T>>(
            [failure = std::current_exception()] { return practiceFailedRead<T>(failure); });
    }
    return rememberedPracticeSource<T>(ref, name, [repository, read] { return read(repository); });
}

// Takes the value by copy, so it lives in the coroutine and not in the caller's scope.
template <typename T>
QCoro::Task<T> practiceValue(T value) {
    co_return value;
}

// Awaits the refreshing read for its effect and its failure only. The marker it returns tells
// dependants that the read has finished, and they fetch the list themselves.
QCoro::Task<PracticeRefreshed> practiceRefreshedEntries(Repository repository) {
    auto reading = repository->entries(true);
    co_await std::move(reading);
    co_return PracticeRefreshed{};
}

// ---- the twin rule

QCoro::Task<std::vector<PracticePlan>> localFirstPlans(Repository repository,
                                                       std::shared_ptr<PracticePlansSource> remote) {
    // An empty list does not count as an answer, since it cannot be told from nothing being
    // stored. One stored plan is enough to return without waiting for the remote read.
    auto reading = repository->plans(false);
    std::vector<PracticePlan> stored = co_await std::move(reading);
    if (!stored.empty()) {
        co_return stored;
    }
    // Looked at after the local read, because the remote may have failed during that wait. Its
    // error is then passed on at once.
    if (remote->state().hasError()) {
        std::rethrow_exception(remote->state().error());
    }
    auto waiting = remote->future();
    co_return co_await std::move(waiting);
}

// Here a missing calendar means nothing is stored; a stored calendar without any plans is still
// returned as it is.
QCoro::Task<std::optional<PracticeCalendar>> localFirstCalendar(Repository repository,
                                                                std::shared_ptr<PracticeCalendarSource> remote) {
    auto reading = repository->calendar(std::nullopt, std::nullopt, false);
    std::optional<PracticeCalendar> stored = co_await std::move(reading);
    if (stored) {
        co_return stored;
    }
    auto waiting = remote->future();
    co_return co_await std::move(waiting);
}

// Only a UserApiException from the local read leads on to the remote one. Other exceptions end
// this read and reach the caller.
QCoro::Task<PracticeExecutionStatus> localFirstExecution(Repository repository,
                                                         std::shared_ptr<PracticeExecutionSource> remote) {
    std::optional<PracticeExecutionStatus> stored;
    try {
        auto reading = repository->executionStatus(false);
        stored = co_await std::move(reading);
    } catch (const UserApiException&) {
        // Nothing stored yet: the remote read decides.
    }
    if (stored) {
        co_return *stored;
    }
    // The wait stands after the handler and not in it, because co_await is not allowed inside a
    // catch block.
    auto waiting = remote->future();
    co_return co_await std::move(waiting);
}

// The key is taken by value because the coroutine uses it after its first suspension. The range is
// half open: an occurrence exactly at dayStart plus one day belongs to the next day. A day stored
// as empty is treated like one not stored, so it waits for the remote answer.
QCoro::Task<std::vector<PracticeOccurrence>> localFirstDay(Repository repository, PracticeScheduleKey key,
                                                           std::shared_ptr<PracticeOccurrencesSource> remote) {
    auto reading = repository->schedule(key.plan.id(), key.dayStart, key.dayStart + PracticeScheduleRules::dayMs, false);
    std::vector<PracticeOccurrence> stored = co_await std::move(reading);
    if (!stored.empty()) {
        co_return stored;
    }
    if (remote->state().hasError()) {
        std::rethrow_exception(remote->state().error());
    }
    auto waiting = remote->future();
    co_return co_await std::move(waiting);
}

// Differs from the other local-first reads in its last step: the remote source yields only a
// marker, so the list has to come from the local copy in both cases.
QCoro::Task<std::vector<Json>> localFirstEntries(Repository repository,
                                                 std::shared_ptr<PracticeRefreshedSource> remote) {
    auto reading = repository->entries(false);
    std::vector<Json> stored = co_await std::move(reading);
    if (!stored.empty()) {
        co_return stored;
    }
    if (remote->state().hasError()) {
        std::rethrow_exception(remote->state().error());
    }
    // A remote that has already finished needs no wait; its result is in the local copy by now.
    if (!remote->settled()) {
        auto waiting = remote->future();
        co_await std::move(waiting);
    }
    // The first read was empty and may have run before the refresh stored anything, so the local
    // copy is read a second time. If this one is empty too, the account has no entries to show.
    auto again = repository->entries(false);
    co_return co_await std::move(again);
}


// The remote value when there is one (also while it reloads), else `localFirst`.
template <typename T, typename LocalFirst>
std::shared_ptr<PracticeAsyncSource<T>> practiceTwin(Ref& ref, const std::shared_ptr<PracticeAsyncSource<T>>& remote,
                                                     LocalFirst localFirst) {
    // The value is copied into the new source, which therefore does not depend on the remote
    // source's state staying as it is. The repository is not asked for on this path.
    if (const T* value = remote->state().valueOrNull()) {
        return std::make_shared<PracticeAsyncSource<T>>([value = *value] { return practiceValue<T>(value); });
    }
    // The lambda holds the remote source as a shared pointer, which keeps it alive while
    // `localFirst` waits for its future.
    return practiceSource<T>(ref, [remote, localFirst](Repository repository) { return localFirst(repository, remote); });
}

// Reads in two stages: the stored list, then the refreshed one. `hadValue` tells whether the
// source already shows a list from before it was dropped. If so, the stored list is not published
// over it, and a failed refresh is always reported. The source is held weakly because it runs this
// work itself, and a strong pointer would keep it alive for as long as the read takes.
QCoro::Task<std::vector<PracticeConfiguration>> practiceConfigurationsRead(
    Repository repository, std::weak_ptr<PracticeConfigurationsSource> source, bool hadValue) {
    auto reading = repository->configurations(false);
    std::vector<PracticeConfiguration> stored = co_await std::move(reading);
    if (!hadValue) {
        if (const auto shown = source.lock()) {
            // Shows the stored list while the refresh below is still running; the task's own
            // result replaces it later.
            shown->publish(stored);
        }
    }
    try {
        auto refreshing = repository->configurations(true);
        co_return co_await std::move(refreshing);
    } catch (const UserApiException& failure) {
        // A status means the service answered, and that refusal must be seen. Without a status and
        // without an earlier value, the stored list becomes the result. For example, a 403 is
        // rethrown, while a lost connection on the first load ends with the stored list, even an
        // empty one.
        if (failure.statusCode() || hadValue) {
            throw;
        }
    }
    co_return stored;
}

// The calendar is awaited for its order and its failure, not for its value: the page is requested
// only after the remote calendar has been read, and if that read fails, this one fails with the
// same error and sends no request.
QCoro::Task<Json> practiceMissedPage(Repository repository, std::shared_ptr<PracticeCalendarSource> calendar,
                                     int page) {
    auto waiting = calendar->future();
    co_await std::move(waiting);
    auto reading = repository->missedCalendarPage(page);
    co_return co_await std::move(reading);
}

// Every entry of the two schedule families watches it: dropping it drops them all.
const Provider<int> practiceScheduleFamiliesProvider{"practiceScheduleFamiliesProvider",
                                                     [](Ref&) { return std::make_shared<int>(0); }};

// Turns any failure into false, so that awaiting one read of the home refresh cannot end the
// others early.
QCoro::Task<bool> practiceReadSucceeded(QCoro::Task<> read) {
    try {
        co_await std::move(read);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// Drops the result type, which lets reads of four different types go through practiceReadSucceeded
// and into one vector.
template <typename T>
QCoro::Task<> practiceDiscardValue(QCoro::Task<T> read) {
    co_await std::move(read);
}

// Runs one home refresh and reports whether all four reads succeeded. The container is used only
// before the first co_await, since it may be gone when the reads finish; after that only the guard
// taken here is consulted.
QCoro::Task<bool> practiceHomeReads(ProviderContainer* container) {
    const auto alive = guardOf(container);
    Repository repository;
    try {
        repository = container->read(practiceRepositoryProvider);
    } catch (...) {
        // Without an account there is no repository, and the refresh counts as failed instead of
        // throwing.
        co_return false;
    }
    // QCoro tasks start running when they are created, so all four reads are under way before the
    // first one is awaited. They have to start before the invalidation below, or the rebuilt
    // providers would find nothing to join.
    std::vector<QCoro::Task<bool>> reads;
    reads.push_back(practiceReadSucceeded(practiceDiscardValue(repository->calendar())));
    reads.push_back(practiceReadSucceeded(practiceDiscardValue(repository->plans())));
    reads.push_back(practiceReadSucceeded(practiceDiscardValue(repository->executionStatus())));
    reads.push_back(practiceReadSucceeded(practiceDiscardValue(repository->entries())));
    // The rebuilt providers call the same reads, which join the four above.
    invalidatePracticeRemotes(*container);
    // The schedules are not among the four reads; dropping them makes the entries in use read
    // their day again.
    invalidatePracticeSchedules(*container);
    bool all = true;
    for (QCoro::Task<bool>& read : reads) {
        // Awaited before it is combined with `all`, so a failed read does not cut the loop short.
        // With the results true, false, true, true, all four are awaited and the refresh returns
        // false.
        const bool succeeded = co_await std::move(read);
        all = all && succeeded;
    }
    co_return all && alive;
}

}  // namespace

const Provider<PracticeClock> practiceClockProvider{
    "practiceClockProvider",
    [](Ref&) { return std::make_shared<PracticeClock>([] { return QDateTime::currentMSecsSinceEpoch(); }); }};

// Watching the account's store replaces the memory with an empty one when the store changes, so
// values kept for one account are not shown to the next.
const Provider<PracticeSourceMemory> practiceSourceMemoryProvider{"practiceSourceMemoryProvider", [](Ref& ref) {
                                                                      ref.watch(accountDocumentStoreProvider);
                                                                      return std::make_shared<PracticeSourceMemory>();
                                                                  }};

// Both stores must exist; either one missing means nobody is signed in. The user id comes from the
// queue, so requests and queued records belong to the same account. The HTTP client is read and
// not watched, so a new client does not rebuild the repository.
const Provider<PracticeRepository> practiceRepositoryProvider{
    "practiceRepositoryProvider", [](Ref& ref) -> std::shared_ptr<PracticeRepository> {
        const std::shared_ptr<OfflineRecordQueue> queue = ref.watch(offlineRecordQueueProvider);
        const std::shared_ptr<AccountDocumentStore> documents = ref.watch(accountDocumentStoreProvider);
        if (!queue || !documents) {
            throw UserApi::signedOut();
        }
        return std::make_shared<PracticeRepositoryImpl>(UserApi(ref.read(httpClientProvider), queue->userId()),
                                                        documents, queue, PracticeRepositoryImpl::Options{});
    }};

// Watches the repository without using it: a new repository brings a new gate, which forgets the
// last success and any refresh still running for the previous one. A home refresh does not
// invalidate the repository, so the gate survives its own refreshes.
const Provider<PracticeRefreshGate> practiceRefreshGateProvider{
    "practiceRefreshGateProvider", [](Ref& ref) {
        ref.watch(practiceRepositoryProvider);
        return std::make_shared<PracticeRefreshGate>(*ref.read(practiceClockProvider));
    }};

const Provider<PracticeHistoryService> practiceHistoryServiceProvider{
    "practiceHistoryServiceProvider", [](Ref& ref) {
        return std::make_shared<PracticeHistoryService>(ref.watch(practiceRepositoryProvider),
                                                        *ref.read(practiceClockProvider));
    }};

const Provider<PracticePlansSource> practiceRemotePlansProvider{
    "practiceRemotePlansProvider", [](Ref& ref) {
        return rememberedRemote<std::vector<PracticePlan>>(
            ref, QStringLiteral("plans"), [](const Repository& repository) { return repository->plans(true); });
    }};

// Watching the remote provider is what makes this one follow its invalidation; the other twins are
// built the same way.
const Provider<PracticePlansSource> practicePlansProvider{
    "practicePlansProvider",
    [](Ref& ref) { return practiceTwin(ref, ref.watch(practiceRemotePlansProvider), localFirstPlans); }};

const Provider<PracticeCalendarSource> practiceRemoteCalendarProvider{
    "practiceRemoteCalendarProvider", [](Ref& ref) {
        return rememberedRemote<std::optional<PracticeCalendar>>(
            ref, QStringLiteral("calendar"), [](const Repository& repository) { return repository->calendar(); });
    }};

const Provider<PracticeCalendarSource> practiceCalendarProvider{
    "practiceCalendarProvider",
    [](Ref& ref) { return practiceTwin(ref, ref.watch(practiceRemoteCalendarProvider), localFirstCalendar); }};

const Provider<PracticeExecutionSource> practiceRemoteExecutionProvider{
    "practiceRemoteExecutionProvider", [](Ref& ref) {
        return rememberedRemote<PracticeExecutionStatus>(
            ref, QStringLiteral("execution"), [](const Repository& repository) { return repository->executionStatus(); });
    }};

const Provider<PracticeExecutionSource> practiceExecutionStatusProvider{
    "practiceExecutionStatusProvider",
    [](Ref& ref) { return practiceTwin(ref, ref.watch(practiceRemoteExecutionProvider), localFirstExecution); }};

const Provider<PracticeRefreshedSource> practiceRemoteEntriesProvider{
    "practiceRemoteEntriesProvider", [](Ref& ref) {
        return rememberedRemote<PracticeRefreshed>(ref, QStringLiteral("entries"), [](const Repository& repository) {
            return practiceRefreshedEntries(repository);
        });
    }};

const Provider<PracticeJsonListSource> practiceEntriesProvider{
    "practiceEntriesProvider", [](Ref& ref) {
        const std::shared_ptr<PracticeRefreshedSource> remote = ref.watch(practiceRemoteEntriesProvider);
        // A queued, edited or accepted offline entry rebuilds the list.
        ref.watch(offlineOperationsProvider);
        // Does not go through practiceTwin, because the remote value is only a marker and carries
        // no list that could be shown.
        return practiceSource<std::vector<Json>>(
            ref, [remote](Repository repository) { return localFirstEntries(repository, remote); });
    }};

// Does by hand what rememberedPracticeSource does, because the read needs two things that helper
// does not pass on: whether an earlier value existed, and the source to publish the stored list
// into.
const Provider<PracticeConfigurationsSource> practiceConfigurationsProvider{
    "practiceConfigurationsProvider", [](Ref& ref) -> std::shared_ptr<PracticeConfigurationsSource> {
        Repository repository;
        try {
            repository = watchPracticeRepository(ref);
        } catch (...) {
            return std::make_shared<PracticeConfigurationsSource>(
                [failure = std::current_exception()] { return practiceFailedRead<std::vector<PracticeConfiguration>>(failure); });
        }
        const std::shared_ptr<PracticeSourceMemory> memory = ref.watch(practiceSourceMemoryProvider);
        const QString name = QStringLiteral("configurations");
        std::optional<std::vector<PracticeConfiguration>> previous = memory->take<std::vector<PracticeConfiguration>>(name);
        const bool hadValue = previous.has_value();
        auto source = std::make_shared<PracticeConfigurationsSource>(std::move(previous));
        // The weak pointer keeps the callback from owning the source. Only a source that still
        // exists and holds a value leaves one behind, so a load that never produced a list stores
        // nothing.
        ref.onDispose([memory, weak = std::weak_ptr<PracticeConfigurationsSource>(source), name] {
            if (const auto kept = weak.lock(); kept && kept->state().hasValue()) {
                memory->keep(name, kept->state().value());
            }
        });
        // Started separately from construction, since the work needs a pointer to the finished
        // source.
        source->start([repository, weak = std::weak_ptr<PracticeConfigurationsSource>(source), hadValue] {
            return practiceConfigurationsRead(repository, weak, hadValue);
        });
        return source;
    }};

// One entry for each page number. Watching the remote calendar makes a refreshed calendar reload
// the pages in use.
const ProviderFamily<PracticeJsonSource, int> practiceCalendarMissedProvider{
    "practiceCalendarMissedProvider",
    [](Ref& ref, const int& page) {
        const std::shared_ptr<PracticeCalendarSource> calendar = ref.watch(practiceRemoteCalendarProvider);
        return practiceSource<Json>(
            ref, [calendar, page](Repository repository) { return practiceMissedPage(repository, calendar, page); });
    },
    Lifetime::autoDispose};

// Builds the text that tells family entries apart. Plan "p1" with identity 0x1a2b and dayStart
// 86400000 gives "p1@1a2b:86400000". The identity is part of it, so the same plan loaded again
// gets an entry of its own. A plan without a planId contributes an empty first part.
QString familyKeyText(const PracticeScheduleKey& key) {
    return QStringLiteral("%1@%2:%3")
        .arg(key.plan.json().value("planId", std::string()).c_str())
        .arg(quintptr(key.plan.identity()), 0, 16)
        .arg(key.dayStart);
}

// Built without the source memory, so a dropped entry starts again with no earlier value.
const ProviderFamily<PracticeOccurrencesSource, PracticeScheduleKey> practiceRemoteScheduleProvider{
    "practiceRemoteScheduleProvider",
    [](Ref& ref, const PracticeScheduleKey& key) {
        ref.watch(practiceScheduleFamiliesProvider);
        return practiceSource<std::vector<PracticeOccurrence>>(ref, [key](Repository repository) {
            return repository->schedule(key.plan.id(), key.dayStart, key.dayStart + PracticeScheduleRules::dayMs, true);
        });
    },
    Lifetime::autoDispose};

const ProviderFamily<PracticeOccurrencesSource, PracticeScheduleKey> practiceHomeScheduleProvider{
    "practiceHomeScheduleProvider",
    [](Ref& ref, const PracticeScheduleKey& key) -> std::shared_ptr<PracticeOccurrencesSource> {
        ref.watch(practiceScheduleFamiliesProvider);
        // Custom and seed-cycle plans carry their occurrences: no request, no day filter.
        if (key.plan.hasFrozenOccurrences()) {
            // The steps are copied into the source, and the key's dayStart plays no part in the
            // result.
            return std::make_shared<PracticeOccurrencesSource>(
                [steps = key.plan.steps()] { return practiceValue(steps); });
        }
        // Watching the remote entry keeps that auto-disposed entry in use for as long as this one
        // is.
        return practiceTwin(ref, ref.watch(practiceRemoteScheduleProvider(key)),
                            [key](Repository repository, std::shared_ptr<PracticeOccurrencesSource> remote) {
                                return localFirstDay(repository, key, remote);
                            });
    },
    Lifetime::autoDispose};

// Invalidating the one provider that all entries watch reaches each plan and day without having to
// know the keys in use.
void invalidatePracticeSchedules(ProviderContainer& container) { container.invalidate(practiceScheduleFamiliesProvider); }

// Each dropped remote hands its value to the source memory, and its rebuilt source starts from it,
// so pages keep their data during the reload. The local-first providers watch these and follow.
void invalidatePracticeRemotes(ProviderContainer& container) {
    container.invalidate(practiceRemoteEntriesProvider);
    container.invalidate(practiceRemotePlansProvider);
    container.invalidate(practiceRemoteCalendarProvider);
    container.invalidate(practiceRemoteExecutionProvider);
}

// Reading the gate throws without an account, which is reported as false. The container is
// captured by address and must still exist when the gate starts the action; a call that joins or
// skips does not use it.
QCoro::Task<bool> refreshPracticeHome(ProviderContainer& container, bool automatic) {
    std::shared_ptr<PracticeRefreshGate> gate;
    try {
        gate = container.read(practiceRefreshGateProvider);
    } catch (...) {
        return practiceValue(false);
    }
    return gate->run([container = &container] { return practiceHomeReads(container); }, automatic);
}

}  // namespace verdane
