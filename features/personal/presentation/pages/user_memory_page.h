#pragma once
// The AI memory: what the service has distilled about the user, switched on
// or off, corrected in free text, single facts deleted or all cleared. What
// it shows is always the last memory state the service answered.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/personal/application/user_memory_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace verdane {

class ProviderContainer;

class UserMemoryPage : public QWidget {
    Q_OBJECT
public:
    explicit UserMemoryPage(ProviderContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> edit();
    QCoro::Task<> clear();
    QCoro::Task<> deleteFact(QString factId);

    const std::optional<UserMemory>& memoryState() const { return controller_->state().memory; }
    QPlainTextEdit* input() const { return input_; }
    bool busy() const { return controller_->state().busy; }

private:
    // Runs a change of the controller; the focus the disabled controls lose meanwhile comes back after.
    QCoro::Task<> run(std::function<QCoro::Task<>()> change);
    QCoro::Task<bool> confirm(QString message);
    void changed(const UserMemoryState& state);
    void render();

    ProviderSubscription subscription_;
    std::shared_ptr<UserMemoryController> controller_;
    int failureSerial_ = 0;
    int editedSerial_ = 0;
    QPlainTextEdit* input_ = nullptr;
    // Kept across renders, so that a click on it keeps the keyboard focus.
    QCheckBox* toggle_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* form_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
