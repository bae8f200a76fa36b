/*
 * Connects the coffee views to the container's repositories through free functions and coroutines
 * that keep no state of their own. A call reads its repository from the container before its first
 * wait and holds it in a shared_ptr, so the work finishes on the repository it began with even if
 * the container later supplies another. Failures of the awaited calls pass through to the caller,
 * as nothing is caught here.
 */
#include "features/coffee/application/coffee_session.h"

#include "core/utils/one_shot_timers.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_providers.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/infrastructure/coffee_repository.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/domain/offline_record_owners.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/repositories/action_repository.h"

#include <QDateTime>
#include <QSet>

namespace verdane {
namespace {

// A free coroutine rather than a coroutine lambda: its parameters are moved into the coroutine
// frame, so repository and ids live until the answer arrives, independent of the closure that made
// the call.
QCoro::Task<Json> quoteOn(std::shared_ptr<CoffeeRepository> repository, std::optional<QStringList> ids) {
    auto quoting = repository->quote(std::move(ids));
    co_return co_await std::move(quoting);
}

}  // namespace

const Provider<CoffeeClock> coffeeClockProvider{"coffeeClockProvider", [](Ref&) {
                                                    return std::make_shared<CoffeeClock>(
                                                        [] { return QDateTime::currentMSecsSinceEpoch(); });
                                                }};

const Provider<OneShotTimers> coffeeTimersProvider{"coffeeTimersProvider",
                                                   [](Ref&) { return systemOneShotTimers(); }};

qint64 coffeeNow(ProviderContainer& container) { return (*container.read(coffeeClockProvider))(); }

// The closure captures the container by reference, so the container must outlive the controller.
// The parent given here owns the returned object.
CoffeeQuoteController* makeCoffeeQuoteController(ProviderContainer& container, QObject* parent) {
    return new CoffeeQuoteController(
        [&container](std::optional<QStringList> ids) {
            return quoteOn(container.read(coffeeRepositoryProvider), std::move(ids));
        },
        container.read(coffeeTimersProvider), parent);
}

void validateCoffeeSelection(const std::optional<QStringList>& selection) {
    CoffeeRepository::validateSelection(selection);
}

// An empty list is not the same as no selection: it counts nothing, while no selection gathers
// today's ids from the cache. All container reads happen before the first wait.
QCoro::Task<int> countUnsyncedCoffeeActions(ProviderContainer& container, std::optional<QStringList> selection) {
    const std::shared_ptr<OfflineRecordOwners> drafts = container.read(offlineRecordOwnersProvider);
    if (!drafts) {
        co_return 0;
    }
    QStringList ids;
    if (selection) {
        ids = *selection;
    } else {
        const std::shared_ptr<domain::ActionRepository> actions = container.read(actionRepositoryProvider);
        const qint64 dayStart = coffeeBusinessDay(coffeeNow(container));
        auto reading = actions->getCachedActions();
        const QList<domain::ActionEntity> cached = co_await std::move(reading);
        for (const domain::ActionEntity& action : cached) {
            const qint64 at = action.timestamp.toMSecsSinceEpoch();
            // The window is half open: an action at dayStart + 86399999 counts, one at dayStart +
            // 86400000 belongs to the next day.
            if (at >= dayStart && at < dayStart + 86400000) {
                ids.append(action.id);
            }
        }
    }
    int count = 0;
    QSet<QString> seen;
    for (const QString& id : ids) {
        // Repeated ids count once: for a, b, a with both owned the result is 2, not 3.
        if (seen.contains(id)) {
            continue;
        }
        seen.insert(id);
        auto asking = drafts->ownerOf(id);
        const std::optional<OfflineOperation> owner = co_await std::move(asking);
        if (owner) {
            ++count;
        }
    }
    co_return count;
}

// An answer that is not a JSON object makes fromJson throw, so the caller gets either a document
// or an exception.
QCoro::Task<CoffeeRequest> prepareCoffee(ProviderContainer& container, std::optional<QStringList> selection,
                                         double maximumCharge) {
    const std::shared_ptr<CoffeeRepository> repository = container.read(coffeeRepositoryProvider);
    auto preparing = repository->prepare(std::move(selection), maximumCharge);
    co_return CoffeeRequest::fromJson(co_await std::move(preparing));
}

QCoro::Task<std::shared_ptr<const std::vector<CoffeeRequest>>> readCoffeeHistory(ProviderContainer& container) {
    const std::shared_ptr<CoffeeRepository> repository = container.read(coffeeRepositoryProvider);
    auto reading = repository->history();
    co_return co_await std::move(reading);
}

QCoro::Task<QList<domain::ActionEntity>> searchCoffeeActions(ProviderContainer& container,
                                                              domain::ActionSearchFilters filters, bool download) {
    const std::shared_ptr<domain::ActionRepository> actions = container.read(actionRepositoryProvider);
    // The search has to wait for the download, or it would miss the actions being fetched. If the
    // download throws, no search is made and the caller gets the exception.
    if (download) {
        auto downloading = actions->synchronizeActions();
        co_await std::move(downloading);
    }
    auto searching = actions->searchActions(std::move(filters));
    co_return co_await std::move(searching);
}

}  // namespace verdane
