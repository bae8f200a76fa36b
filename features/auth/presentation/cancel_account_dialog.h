#pragma once
// The confirmation of a permanent account cancellation: the user ticks "I
// know what I am doing!", waits 10 seconds, then confirms. While the request
// runs every control is disabled; a failure keeps the dialog open with the
// confirm button usable and shows the reason in a red snack bar.
#include "core/localization/app_localizations.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace verdane {

class AuthController;
class OneShotTimers;
class RepeatingTimer;

class CancelAccountDialog : public QWidget {
    Q_OBJECT
public:
    // `opener`: whose theme the dialog takes. `onCancelled` runs once the
    // account is gone, even when the sign-out has closed the dialog already.
    CancelAccountDialog(std::shared_ptr<AuthController> controller, std::shared_ptr<OneShotTimers> timers,
                        AppLocalizations texts, QWidget* opener, std::function<void()> onCancelled = {});
    ~CancelAccountDialog() override;

    bool acknowledged() const { return acknowledged_; }
    bool submitting() const { return submitting_; }
    int secondsLeft() const { return secondsLeft_; }
    bool canConfirm() const { return acknowledged_ && secondsLeft_ == 0 && !submitting_; }
    // The confirm button's text: "Cancel Account (9s)" while counting, "Cancel Account" after.
    QString confirmButtonText() const;
    void handleAcknowledgeChanged(bool ticked);
    // Cancels the account when confirming is allowed; closes the dialog with true on success.
    QCoro::Task<> cancelAccount();

    // The view the dialog route shows: this content in the adaptive alert dialog.
    QWidget* dialog() const { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void sync();
    QString pick(const char* simplified, const char* traditional, const char* english) const;

    std::shared_ptr<AuthController> controller_;
    std::shared_ptr<OneShotTimers> timers_;
    std::function<void()> onCancelled_;
    AppLocalizations texts_;
    std::unique_ptr<RepeatingTimer> countdown_;
    bool acknowledged_ = false;
    bool submitting_ = false;
    int secondsLeft_ = 10;
    QCheckBox* acknowledge_ = nullptr;
    QLabel* waiting_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QWidget* dialog_ = nullptr;
    OwnedTasks tasks_;
};

// The red of the cancellation's warnings and confirm button.
inline const QColor kAccountCancellationRed{0xD3, 0x2F, 0x2F};

}  // namespace verdane
