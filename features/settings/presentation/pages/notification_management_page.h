#pragma once
// Between the settings page and the two pages that decide how the user hears
// of new messages: push notifications and the business e-mail. Stateless.
#include "features/settings/presentation/widgets/settings_page_frame.h"

namespace verdane {

class ProviderContainer;

class NotificationManagementPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit NotificationManagementPage(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;
    QMargins bodyMargins() const override { return {16, 16, 16, 16}; }

private:
    ProviderContainer& container_;
};

}  // namespace verdane
