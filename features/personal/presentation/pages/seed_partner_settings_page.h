#pragma once
// The user's partner notification settings: the default send permission for
// new records and whether partners' mentions are received. Changes stay on
// the page until saved; the page then shows the service's answer.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/personal/application/seed_partner_settings_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace verdane {

class ProviderContainer;

class SeedPartnerSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SeedPartnerSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> save();
    QString defaultSendPermission() const { return controller_->state().defaultSendPermission; }
    bool receiveNotifications() const { return controller_->state().receiveNotifications; }

private:
    // Redraws for what the form does not show by itself: progress, failure, the read settings.
    void changed(const SeedPartnerSettingsState& state);
    void render();

    ProviderSubscription subscription_;
    std::shared_ptr<SeedPartnerSettingsController> controller_;
    bool shownBusy_ = false;
    std::exception_ptr shownFailure_;
    std::optional<PartnerSettings> shownSettings_;
    QVBoxLayout* content_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
