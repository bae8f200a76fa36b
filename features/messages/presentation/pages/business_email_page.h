#pragma once
// The business e-mail box: name an address, prove it with a six-digit code,
// switch delivery, unlink it, and recover safely when an answer was lost.
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace verdane {

class CommunicationRepository;
class ProviderContainer;
class RepeatingTimer;

class BusinessEmailPage : public QWidget {
    Q_OBJECT
public:
    explicit BusinessEmailPage(ProviderContainer& container, QWidget* parent = nullptr);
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
    QString errorText() const { return errorText_; }
    bool busy() const { return busy_; }
    const std::optional<Json>& verificationRecord() const { return verificationRecord_; }
    const std::optional<Json>& changeRecord() const { return changeRecord_; }

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<bool> ask(QString title, QString message);
    void render();

    std::shared_ptr<CommunicationRepository> repository_;
    std::optional<Json> mailbox_;
    std::optional<Json> verificationRecord_;
    std::optional<Json> changeRecord_;
    QString errorText_;
    bool busy_ = false;
    QLineEdit* address_ = nullptr;
    QLineEdit* code_ = nullptr;
    QVBoxLayout* status_ = nullptr;
    QVBoxLayout* verification_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
    QVBoxLayout* challenge_ = nullptr;
    QVBoxLayout* tail_ = nullptr;
    std::unique_ptr<RepeatingTimer> ticker_;
};

}  // namespace verdane
