#pragma once
// The hub of every setting: one panel of eight rows, each opening a settings
// page of its own or, for the language, a small dialog. It keeps no state.
#include "core/platform/owned_tasks.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoroTask>

namespace verdane {

class ProviderContainer;

class SettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit SettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    // Shows the language dialog anchored at `anchor`; completes when it closes.
    QCoro::Task<> showLanguageDialog(QWidget* anchor);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;

private:
    ProviderContainer& container_;
    OwnedTasks tasks_;
};

}  // namespace verdane
