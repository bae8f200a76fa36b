#pragma once
// What the coffee views ask of the signed-in account, each a call on the
// account's repository as it is when the call starts: the quote function of
// the quote controllers, the unsynced count and preparation of the start
// flow, the history, and the clock and timers the views run on.
#include "core/di/provider.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/domain/coffee_entities.h"
#include "features/verdane/domain/repositories/action_repository.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace verdane {

class OneShotTimers;

using CoffeeClock = std::function<qint64()>;
// Epoch ms; the system clock unless a test replaces it.
extern const Provider<CoffeeClock> coffeeClockProvider;
// The debounce of the quotes and the result page's recovery timer.
extern const Provider<OneShotTimers> coffeeTimersProvider;

qint64 coffeeNow(ProviderContainer& container);

// A quote controller of the current account's repository, looked up on every request.
CoffeeQuoteController* makeCoffeeQuoteController(ProviderContainer& container, QObject* parent);

// Throws UserApiException for a selection that is not nothing or 1..500 distinct ids.
void validateCoffeeSelection(const std::optional<QStringList>& selection);

// The actions of the selection (nothing: today's cached actions at UTC+8)
// that a queued offline operation still owns; 0 without an offline queue.
QCoro::Task<int> countUnsyncedCoffeeActions(ProviderContainer& container, std::optional<QStringList> selection);

// A new request document, recorded and not sent.
QCoro::Task<CoffeeRequest> prepareCoffee(ProviderContainer& container, std::optional<QStringList> selection,
                                double maximumCharge);

// Newest first; see CoffeeRepository::history.
QCoro::Task<std::shared_ptr<const std::vector<CoffeeRequest>>> readCoffeeHistory(ProviderContainer& container);

// The cached actions matching `filters`, newest first; with `download` the
// account's actions are fetched into the cache first.
QCoro::Task<QList<domain::ActionEntity>> searchCoffeeActions(ProviderContainer& container,
                                                              domain::ActionSearchFilters filters, bool download);

}  // namespace verdane
