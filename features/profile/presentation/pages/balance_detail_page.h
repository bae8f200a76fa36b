#pragma once
// "/profile/points": the points overview (available points, the breakdown
// and the expiry schedule of limited-time points) above the paged ledger,
// filtered by change type.
#include "core/di/provider.h"
#include "core/widgets/paged_list/paged_list.h"
#include "features/profile/domain/entities/balance_entities.h"
#include "features/profile/presentation/pages/balance_ledger_row.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

namespace verdane {


// "#,##0.##" in the locale of `context`; signed: "+" only above 0.
QString balanceAmountText(const QWidget* context, double amount, bool signedForm = false);
// 4 tiles a row from 900 wide, 2 from 540, else 1.
int balanceTilesPerRow(double width);

class BalanceDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit BalanceDetailPage(ProviderContainer& container, QWidget* parent = nullptr);

    void setFilter(std::optional<QString> changeType);
    const std::optional<QString>& filter() const { return filter_; }
    AppPagedListState* list() const { return list_; }
    QCoro::Task<> refreshAction();
    // The breakdown's tiles a row as last laid out (0 before the overview shows).
    int tilesPerRow() const { return tilesPerRow_; }
    // Whether the ledger entry shows its details; activating its row opens or closes it.
    bool entryOpen(qint64 logId) const;
    void toggleEntry(qint64 logId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void overviewChanged();
    void buildList();
    // The ledger's reads, rows and empty view for the current filter (no headers).
    AppPagedList<BalanceLedgerEntry>::Params ledgerParams();
    void renderOverview();

    ProviderContainer& container_;
    std::optional<QString> filter_;
    AppPagedListState* list_ = nullptr;
    AppPagedList<BalanceLedgerEntry>* ledger_ = nullptr;
    QWidget* overview_ = nullptr;
    QWidget* chips_ = nullptr;
    int tilesPerRow_ = 0;
    QSet<qint64> open_;
    BalanceLedgerRowPainter ledgerRows_;
    ProviderSubscription overviewRead_;
    ProviderSubscription user_;
};

}  // namespace verdane
