#pragma once
// The user's seed partners and open partner requests: find users by
// invitation code or name, send, accept or decline requests, remove a
// partner. In pick mode it is the list the seed partner picker chooses from,
// and it closes with the chosen partner plus the default send permission.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/personal/application/seed_partners_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace verdane {

class ProviderContainer;

class SeedPartnersPage : public QWidget {
    Q_OBJECT
public:
    SeedPartnersPage(ProviderContainer& container, bool pickMode, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> find(bool next = false);
    QCoro::Task<> change(QString kind, QString id, bool flag = false);

    bool busy() const { return controller_->state().busy; }
    const std::vector<SeedPartner>& partners() const { return controller_->state().partners; }
    const std::vector<SeedPartner>& searchResults() const { return controller_->state().searchResults; }
    bool hasMore() const { return controller_->state().hasMore; }
    QString defaultSendPermission() const { return controller_->state().defaultSendPermission; }
    QLineEdit* searchField() const { return search_; }

Q_SIGNALS:
    // Pick mode: the chosen partner with `defaultSendPermission`.
    void picked(QString partnerJson);

private:
    void render();
    QWidget* person(const SeedPartner& person, QWidget* action);

    ProviderContainer& container_;
    bool pickMode_;
    ProviderSubscription subscription_;
    std::shared_ptr<SeedPartnersController> controller_;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
