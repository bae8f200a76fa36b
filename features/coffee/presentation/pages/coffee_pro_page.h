#pragma once
// Choosing the actions of a Pro review: the cached actions that match the
// search dialog's criteria, all selected at first, narrowed by the user to at
// most 500, priced as selected, and started through the start flow.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/verdane/domain/repositories/action_repository.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace verdane {

class PagedListItems;
class PagedListModel;
class PagedListView;
struct CoffeeProListItem;

class CoffeeGenerateButton;
class CoffeeQuoteController;

class CoffeeProPage : public QWidget {
    Q_OBJECT
public:
    // `askFirst`: opens the search dialog once the page is shown (the default).
    explicit CoffeeProPage(ProviderContainer& container, QWidget* parent = nullptr, bool askFirst = true);
    ~CoffeeProPage() override;

    QCoro::Task<> load(bool download = false, bool keepSelection = false);
    QCoro::Task<> filter();
    void setFilters(domain::ActionSearchFilters filters) { filters_ = std::move(filters); }
    // Selects or clears one action.
    void select(const QString& id, bool selected);
    void selectAll(bool selected);
    // The selected ids in the order of the loaded actions.
    QStringList ids() const;
    int loadedCount() const { return int(actions_.size()); }
    bool loading() const { return loading_; }
    CoffeeQuoteController* quote() const { return quote_; }
    CoffeeGenerateButton* generateButton() const { return generate_; }
    QCheckBox* selectAllBox() const { return all_; }
    QString countText() const;
    bool showsLimitLine() const;
    bool showsAccountChanged() const;
    PagedListModel* model() const { return model_; }
    PagedListView* list() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderList();
    QWidget* buildItem(const CoffeeProListItem& item);
    void syncSelection();
    QCoro::Task<> start();
    QCoro::Task<> openDetail(domain::ActionEntity action);

    ProviderContainer& container_;
    QString user_;
    CoffeeQuoteController* quote_ = nullptr;
    bool askFirst_;
    QList<domain::ActionEntity> actions_;
    QSet<QString> selected_;
    domain::ActionSearchFilters filters_;
    QString error_;
    bool loading_ = false;
    bool starting_ = false;
    int generation_ = 0;
    QWidget* body_ = nullptr;
    QLabel* accountChanged_ = nullptr;
    QToolButton* tune_ = nullptr;
    QCheckBox* all_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* sync_ = nullptr;
    QLabel* limit_ = nullptr;
    QLabel* errorLine_ = nullptr;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
    CoffeeGenerateButton* generate_ = nullptr;
    ProviderSubscription userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
