#pragma once
// The user's partner notification settings: the default send permission for
// new records and whether partners' mentions are received. Changes stay on
// the page until saved; the page then shows the service's answer.
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace verdane {

class PersonalClient;
class ProviderContainer;

class SeedPartnerSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SeedPartnerSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> load() { return run(false); }
    QCoro::Task<> save() { return run(true); }
    QString defaultSendPermission() const { return defaultSendPermission_; }
    bool receiveNotifications() const { return receiveNotifications_; }

private:
    QCoro::Task<> run(bool saving);
    void render();

    std::shared_ptr<PersonalClient> api_;
    std::optional<Json> loadedSettings_;
    QString defaultSendPermission_ = QStringLiteral("NOTICE");
    bool receiveNotifications_ = true;
    bool busy_ = false;
    std::exception_ptr failure_;
    QVBoxLayout* content_ = nullptr;
};

}  // namespace verdane
