#pragma once
// Keeps the price quote of one selection up to date for the coffee entry
// views: each new selection supersedes the quote held or on its way, asks
// 300 ms later (at once when told), and only the latest selection's answer is
// kept. Made and owned by the view that shows it.
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "features/coffee/domain/coffee_entities.h"
#include "features/coffee/domain/coffee_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class OneShotTimers;
class PendingTimer;

class CoffeeQuoteController : public QObject {
    Q_OBJECT
public:
    using QuoteFunction = std::function<QCoro::Task<Json>(std::optional<QStringList>)>;
    static constexpr std::chrono::milliseconds debounce{300};

    CoffeeQuoteController(QuoteFunction quote, std::shared_ptr<OneShotTimers> timers, QObject* parent = nullptr);
    ~CoffeeQuoteController() override;

    // Nothing asks for the Daily quote; an empty list or one of more than 500 ids asks for nothing.
    void select(std::optional<QStringList> ids, bool immediate = false);
    bool loading() const { return loading_; }
    const std::optional<CoffeeQuote>& quote() const { return quote_; }
    std::exception_ptr error() const { return error_; }
    // Not loading, a quote held, and the account can pay it.
    bool ready() const;
    // The Daily quote was refused because no action was recorded today.
    bool noActionsToday() const;
    std::optional<QStringList> ids() const { return ids_; }
    int generation() const { return generation_; }
    CoffeeQuoteView view() const;
    // No timer fires and no answer changes it afterwards.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> request(int token);

    QuoteFunction quoteFunction_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<PendingTimer> pending_;
    std::optional<QStringList> ids_;
    std::optional<CoffeeQuote> quote_;
    std::exception_ptr error_;
    bool loading_ = false;
    bool disposed_ = false;
    int generation_ = 0;
    OwnedTasks tasks_;
};

}  // namespace verdane
