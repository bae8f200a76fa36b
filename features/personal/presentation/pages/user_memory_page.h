#pragma once
// The AI memory: what the service has distilled about the user, switched on
// or off, corrected in free text, single facts deleted or all cleared. What
// it shows is always the last memory state the service answered.
#include "core/json/json.h"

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

class PersonalClient;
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

    const std::optional<Json>& memoryState() const { return memoryState_; }
    QPlainTextEdit* input() const { return input_; }
    bool busy() const { return busy_; }

private:
    QCoro::Task<> run(std::function<QCoro::Task<Json>()> action, bool clearInput = false);
    QCoro::Task<bool> confirm(QString message);
    void render();

    std::shared_ptr<PersonalClient> api_;
    std::optional<Json> memoryState_;
    std::exception_ptr failure_;
    bool busy_ = false;
    QPlainTextEdit* input_ = nullptr;
    // Kept across renders, so that a click on it keeps the keyboard focus.
    QCheckBox* toggle_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* form_ = nullptr;
};

}  // namespace verdane
