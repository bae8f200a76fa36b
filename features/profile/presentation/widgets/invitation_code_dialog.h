#pragma once
// The own invitation code with copy, link and poster actions, and, while no
// inviter is bound, the entry to bind one (the binding dialog checks the code
// with the service first, then binds it once). The poster action opens what
// `openPoster` (from the page that shows the code) opens over `from`.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace verdane {

class InvitationCodeDialog : public QWidget {
    Q_OBJECT
public:
    InvitationCodeDialog(ProviderContainer& container, std::function<void(QWidget* from)> openPoster,
                         QWidget* parent = nullptr);

private:
    void render();
    QCoro::Task<> openBindDialog();

    ProviderContainer& container_;
    std::function<void(QWidget* from)> openPoster_;
    QWidget* frame_ = nullptr;
    ProviderSubscription code_;
    ProviderSubscription profile_;
    OwnedTasks tasks_;
};

class BindInvitationCodeDialog : public QWidget {
    Q_OBJECT
public:
    explicit BindInvitationCodeDialog(ProviderContainer& container, QWidget* parent = nullptr);

private:
    QCoro::Task<> submit();
    void setError(const QString& error);

    ProviderContainer& container_;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    bool submitting_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
