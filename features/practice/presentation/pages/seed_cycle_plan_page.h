#pragma once
// One round of a seed-cycle plan: its number, progress and status sentence,
// the automatic-continuation switch, every step as a tile (record it, open
// its entry, or read its seed's learning page), and the links to the previous
// and next round, which are shown on this page.
#include "features/practice/domain/practice_entry.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace verdane {

class ProviderContainer;

class SeedCycleOccurrenceTile : public QWidget {
    Q_OBJECT
public:
    SeedCycleOccurrenceTile(PracticeOccurrence step, bool roundEnded, std::optional<PracticeEntry> pendingEntry, qint64 now,
                            std::function<void(std::optional<QString> entryId)> open, QWidget* parent = nullptr);
    QString statusText() const { return status_; }

private:
    QString status_;
};

class SeedCyclePlanPage : public PracticeColumnPage {
    Q_OBJECT
public:
    SeedCyclePlanPage(ProviderContainer& container, PracticePlan plan, QWidget* parent = nullptr);

    const PracticePlan& plan() const { return plan_; }
    bool busy() const { return busy_; }
    QCoro::Task<> reload();
    QCoro::Task<> openRound(QString planId);
    QCoro::Task<> setContinuation(bool value);

protected:
    void render() override;
    QCoro::Task<> refreshPage() override;

private:
    // Runs one action under the busy flag; a second one while busy is not started.
    QCoro::Task<> execute(std::function<QCoro::Task<>()> action);
    QCoro::Task<> openStep(PracticeOccurrence step, std::optional<QString> entryId);
    QCoro::Task<> editPlan();
    void takeFromProvider();

    ProviderContainer& container_;
    PracticePlan plan_;
    bool busy_ = false;
    std::exception_ptr error_;
    std::vector<std::shared_ptr<void>> subscriptions_;
};

}  // namespace verdane
