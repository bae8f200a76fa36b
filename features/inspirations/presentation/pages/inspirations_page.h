#pragma once
// The inspirations section: the pinned section, the local drafts and the
// records, from the cached answers at once and live behind them. A change
// elsewhere while the list is scrolled down only raises an updates button.
// The list is a PagedListModel of InspirationListItems: the note cards are
// painted, the other rows are widgets, and a state change rebuilds only the
// widget rows whose entries changed.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QToolButton>
#include <QWidget>

#include <memory>

class QAbstractScrollArea;
class QPushButton;

namespace verdane {

class InspirationsListController;
struct InspirationListItem;
class InspirationListDelegate;
class PagedListItems;
class PagedListModel;
class PagedListView;

class InspirationsPage : public QWidget {
    Q_OBJECT
public:
    explicit InspirationsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~InspirationsPage() override;

    InspirationsListController* controller() const { return controller_.get(); }
    QAbstractScrollArea* scrollArea() const;
    PagedListModel* model() const { return model_; }
    QPushButton* updatesButton() const { return updates_; }
    InspirationListDelegate* cards() const { return delegate_; }

protected:
    bool event(QEvent* event) override;

private:
    void render();
    QWidget* buildItem(const InspirationListItem& item);
    void openCard(const InspirationListItem& item);
    void openRecord(const QString& id);
    void edit(std::optional<QString> localId);
    QCoro::Task<> showFilters();
    bool atTop() const;

    ProviderContainer& container_;
    std::shared_ptr<InspirationsListController> controller_;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    InspirationListDelegate* delegate_ = nullptr;
    PagedListItems* items_ = nullptr;
    QPushButton* updates_ = nullptr;
    QPushButton* add_ = nullptr;
    bool filterOpen_ = false;
    ProviderSubscription refresh_;
    ProviderSubscription search_;
    OwnedTasks tasks_;
};

// The app bar's search button of the section: asks the page to show its filters.
class InspirationSearchButton : public QToolButton {
    Q_OBJECT
public:
    explicit InspirationSearchButton(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace verdane
