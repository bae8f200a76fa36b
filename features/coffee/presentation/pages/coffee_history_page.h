#pragma once
// Every coffee request of the signed-in account, newest first, filtered by
// kind; a row reopens its result page, and coming back reads the list again.
// It reads only local data and follows an account switch to the new history.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/coffee/domain/coffee_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace verdane {

class PagedListItems;
class PagedListModel;
class PagedListRow;
class PagedListView;
struct CoffeeHistoryListItem;

class CoffeeHistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit CoffeeHistoryPage(ProviderContainer& container, QWidget* parent = nullptr);

    // Nothing (all), "Daily" or "Pro".
    void setKind(std::optional<QString> kind);
    QPushButton* chip(const QString& key) const;
    // The rows shown, as "title|second line"; empty while nothing is shown.
    QStringList rowTexts() const;
    PagedListModel* model() const { return model_; }
    PagedListView* list() const { return list_; }
    QString emptyText() const;
    QPushButton* retryButton() const;
    QCoro::Task<> reload();

Q_SIGNALS:
    void readEnded();

private:
    void followAccount();
    void render();
    QWidget* buildItem(const CoffeeHistoryListItem& item);
    QCoro::Task<> open(CoffeeRequest entry);

    ProviderContainer& container_;
    QString user_;
    std::optional<QString> kind_;
    // Absent until a read ends, and after a read failed.
    std::shared_ptr<const std::vector<CoffeeRequest>> entries_;
    std::exception_ptr failure_;
    int generation_ = 0;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
    QList<QPushButton*> chips_;
    ProviderSubscription userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
