#pragma once
// The coffee review's start flow and the openers of its pages. Each opener
// pushes its page over the window of `context` and completes when it closes.
#include "features/coffee/domain/coffee_entities.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class QWidget;

namespace verdane {

class ProviderContainer;

// Turns an accepted quote into a prepared request and opens its result page,
// unless some of the actions are still queued offline: then it offers the
// offline queue instead and prepares nothing. Failures show in the error snack
// bar while `context` is shown and the account unchanged.
QCoro::Task<> startCoffee(QWidget* context, ProviderContainer& container, std::optional<QStringList> selection,
                          std::optional<CoffeeQuote> quote);

QCoro::Task<> openCoffeeResultPage(QWidget* context, ProviderContainer& container, CoffeeRequest row,
                                   bool startAtOnce);
QCoro::Task<> openCoffeeProPage(QWidget* context, ProviderContainer& container);
QCoro::Task<> openCoffeeHistoryPage(QWidget* context, ProviderContainer& container);
QCoro::Task<> openCoffeeSharePage(QWidget* context, ProviderContainer& container, QString title, QString output,
                                  QString date);

}  // namespace verdane
