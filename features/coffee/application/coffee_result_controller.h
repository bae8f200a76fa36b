#pragma once
// Follows one coffee request for its result page: sends it (opened by the
// start flow) or recovers it (opened from the history), keeps the newest
// document, recovers every 5 s while the outcome is open, and prices the next
// review once the request has finished. Rows that arrive after the account
// changed are ignored; nothing is sent or recovered for another account.
#include "core/platform/owned_tasks.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/domain/coffee_entities.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>

namespace verdane {

class CoffeeSendStream;
class ProviderContainer;
class RepeatingTimer;

class CoffeeResultController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds recoveryInterval{5};

    CoffeeResultController(ProviderContainer& container, CoffeeRequest row, bool startAtOnce, QObject* parent = nullptr);
    ~CoffeeResultController() override;

    // The set-up step: sends or recovers (never for a legacy row), then prices when finished.
    void begin();
    const CoffeeRequest& row() const { return row_; }
    bool startAtOnce() const { return startAtOnce_; }
    bool busy() const { return busy_; }
    QString error() const { return error_; }
    // The account that opened the page is no longer signed in.
    bool accountChanged() const;
    CoffeeQuoteController* quote() const { return quote_; }

    QCoro::Task<> send();
    QCoro::Task<> recover();

Q_SIGNALS:
    void changed();

private:
    void tick();
    void priceWhenFinished();
    QCoro::Task<> follow(std::shared_ptr<CoffeeSendStream> stream);

    ProviderContainer& container_;
    CoffeeRequest row_;
    bool startAtOnce_;
    QString user_;
    CoffeeQuoteController* quote_ = nullptr;
    std::shared_ptr<CoffeeSendStream> stream_;
    std::unique_ptr<RepeatingTimer> timer_;
    bool busy_ = false;
    bool priced_ = false;
    QString error_;
    OwnedTasks tasks_;
};

}  // namespace verdane
