/*
 * A widget that shows a controller's state and turns clicks into calls on that controller. The
 * public coroutines start the work, the accessors read the line edits and the shared state, and
 * the private render() draws it. The page keeps no mailbox data itself, only widgets and the
 * serials it has acted on.
 */
#pragma once
// The business e-mail box: name an address, prove it with a six-digit code,
// switch delivery, unlink it, and recover safely when an answer was lost.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/application/business_email_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace verdane {

class ProviderContainer;
class RepeatingTimer;

class BusinessEmailPage : public QWidget {
    Q_OBJECT
public:
    explicit BusinessEmailPage(ProviderContainer& container, QWidget* parent = nullptr);
    // Defined in the .cpp, where RepeatingTimer is a complete type, as the unique_ptr needs for
    // its deletion.
    ~BusinessEmailPage() override;

    QCoro::Task<> load();
    QCoro::Task<> requestCode();
    QCoro::Task<> recover();
    QCoro::Task<> confirm();
    QCoro::Task<> setDelivery(bool enabled);
    QCoro::Task<> unlink();
    QCoro::Task<> keepCurrent();

    QLineEdit* addressField() const { return address_; }
    QLineEdit* codeField() const { return code_; }
    QString errorText() const { return controller_->state().errorText; }
    bool busy() const { return controller_->state().busy; }
    const std::optional<BusinessEmailRecord>& verificationRecord() const { return controller_->state().verificationRecord; }
    const std::optional<BusinessEmailRecord>& changeRecord() const { return controller_->state().changeRecord; }

private:
    QCoro::Task<bool> ask(QString title, QString message);
    void render();

    ProviderSubscription subscription_;
    std::shared_ptr<BusinessEmailController> controller_;
    // The last serials render() has handled; it acts on the text fields only when the state's
    // number differs.
    int suggestionSerial_ = 0;
    int confirmedSerial_ = 0;
    QLineEdit* address_ = nullptr;
    QLineEdit* code_ = nullptr;
    QVBoxLayout* status_ = nullptr;
    QVBoxLayout* verification_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
    QVBoxLayout* challenge_ = nullptr;
    QVBoxLayout* tail_ = nullptr;
    std::unique_ptr<RepeatingTimer> ticker_;
    // Declared last and so destroyed first, while the other members that its coroutines use still
    // exist.
    OwnedTasks tasks_;
};

}  // namespace verdane
