#pragma once
// The programme-wide check-ins (scope "GLOBAL") of the courses view, one
// course check-in tile each; the courses home pushes it as a practice page.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

namespace verdane {

class CheckinPageFrame;

class PublicCheckinsPage : public QWidget {
    Q_OBJECT
public:
    explicit PublicCheckinsPage(ProviderContainer& container, QWidget* parent = nullptr);
    QCoro::Task<> reload();

private:
    void render();

    ProviderContainer& container_;
    CheckinPageFrame* frame_ = nullptr;
    ProviderSubscription list_;
    OwnedTasks tasks_;
};

}  // namespace verdane
