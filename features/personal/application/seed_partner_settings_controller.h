#pragma once
// The seed-partner settings as the service answered them and as the form now
// holds them: the default permission for sending and whether partner
// notifications arrive. A save sends the form with the version it was read
// at. Failures end in the state.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/personal/domain/partner_entities.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class PersonalClient;

struct SeedPartnerSettingsState {
    std::optional<PartnerSettings> loaded;
    QString defaultSendPermission = QStringLiteral("NOTICE");
    bool receiveNotifications = true;
    bool busy = false;
    std::exception_ptr failure;
};

class SeedPartnerSettingsController : public StateNotifier<SeedPartnerSettingsState> {
public:
    explicit SeedPartnerSettingsController(std::shared_ptr<PersonalClient> api);

    QCoro::Task<> load();
    // Answers whether the service took the settings; nothing is sent before they were read.
    QCoro::Task<bool> save();
    // Form edits, ignored while a read or save runs.
    void setDefaultSendPermission(QString permission);
    void setReceiveNotifications(bool receive);

private:
    QCoro::Task<bool> run(bool saving);

    std::shared_ptr<PersonalClient> api_;
};

// The settings page's controller, kept while its page listens to it.
extern const Provider<SeedPartnerSettingsController> seedPartnerSettingsControllerProvider;

}  // namespace verdane
