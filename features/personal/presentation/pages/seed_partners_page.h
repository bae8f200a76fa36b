#pragma once
// The user's seed partners and open partner requests: find users by
// invitation code or name, send, accept or decline requests, remove a
// partner. In pick mode it is the list the seed partner picker chooses from,
// and it closes with the chosen partner plus the default send permission.
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace verdane {

class PersonalClient;
class ProviderContainer;

class SeedPartnersPage : public QWidget {
    Q_OBJECT
public:
    SeedPartnersPage(ProviderContainer& container, bool pickMode, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> find(bool next = false);
    QCoro::Task<> change(QString kind, QString id, bool flag = false);

    bool busy() const { return busy_; }
    const std::vector<Json>& partners() const { return partners_; }
    const std::vector<Json>& searchResults() const { return searchResults_; }
    bool hasMore() const { return hasMore_; }
    QString defaultSendPermission() const { return defaultSendPermission_; }
    QLineEdit* searchField() const { return search_; }

Q_SIGNALS:
    // Pick mode: the chosen partner with `defaultSendPermission`.
    void picked(QString partnerJson);

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    void render();
    QWidget* person(const Json& object, QWidget* action);

    ProviderContainer& container_;
    std::shared_ptr<PersonalClient> api_;
    bool pickMode_;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    std::vector<Json> partners_;
    std::vector<Json> requests_;
    std::vector<Json> searchResults_;
    bool busy_ = false;
    bool searched_ = false;
    bool hasMore_ = false;
    int page_ = 1;
    QString query_;
    QString defaultSendPermission_ = QStringLiteral("NOTICE");
    std::exception_ptr failure_;
};

}  // namespace verdane
