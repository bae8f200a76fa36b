#pragma once
// Where the user switches practice reminders on or off, sees whether the
// desktop lets Verdane notify and what is scheduled, and forces a refresh.
// Everything it shows comes from the reminder controller.
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <memory>

namespace verdane {

class ProviderContainer;
class ReminderController;

class PracticeReminderSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit PracticeReminderSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;
    std::function<QCoro::Task<>()> refreshAction() override;
    QString refreshTooltip() const override;

private:
    // Runs one page action; its failure shows in a snack bar.
    QCoro::Task<> run(QCoro::Task<> action);
    QCoro::Task<> allowNotifications();
    QString desktopPermissionNote() const;

    std::shared_ptr<ReminderController> controller_;
};

}  // namespace verdane
