#pragma once
// The personal information of the profile, with its edit dialog.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

namespace verdane {

class PersonalInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit PersonalInfoPage(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void render();
    QCoro::Task<> openEditor(QWidget* anchor);

    ProviderContainer& container_;
    QWidget* body_ = nullptr;
    ProviderSubscription profile_;
    OwnedTasks tasks_;
};

}  // namespace verdane
