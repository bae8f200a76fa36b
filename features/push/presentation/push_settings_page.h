#pragma once
// Where the user switches push for this device and sees the account's
// devices. Opening it starts a synchronisation; it shows the push manager's
// state and keeps nothing itself. While a synchronisation runs the switch,
// the review and the reload are disabled; the system settings button is not.
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class ProviderContainer;
class PushManager;

class PushSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit PushSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;
    QMargins bodyMargins() const override { return {20, 20, 20, 20}; }

private:
    void synchronize(std::optional<bool> desired = std::nullopt);
    QCoro::Task<> review();
    QCoro::Task<> openSystemSettings();

    std::shared_ptr<PushManager> manager_;
};

}  // namespace verdane
