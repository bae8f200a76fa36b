#pragma once
// What the business e-mail box shows and does: the mailbox as the service
// answered it, the journal's verification and change records, and the steps
// (request a code, recover, confirm, switch delivery, unlink, keep the current
// settings). One step runs at a time; after each the records are read again.
// Failures end in the state as the error's text.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/messages/domain/business_email_entities.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class CommunicationRepository;

struct BusinessEmailState {
    std::optional<BusinessMailbox> mailbox;
    std::optional<BusinessEmailRecord> verificationRecord;
    std::optional<BusinessEmailRecord> changeRecord;
    // The text of the last failure, empty when none.
    QString errorText;
    bool busy = false;
    // The address of a journaled verification, offered to an empty field;
    // raised with each load that read one.
    QString suggestedAddress;
    int suggestionSerial = 0;
    // Raised by each confirmed code: the code field empties.
    int confirmedSerial = 0;
};

class BusinessEmailController : public StateNotifier<BusinessEmailState> {
public:
    explicit BusinessEmailController(std::shared_ptr<CommunicationRepository> repository);

    // Each step is ignored while another runs.
    QCoro::Task<> load();
    QCoro::Task<> requestCode(QString address);
    QCoro::Task<> recover();
    QCoro::Task<> confirm(QString code);
    QCoro::Task<> setDelivery(bool enabled);
    QCoro::Task<> unlink();
    // The change whose outcome was lost is left as the service has it.
    QCoro::Task<> keepCurrent();

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> loadStep();
    QCoro::Task<> requestStep(QString address, bool newRequest);
    QCoro::Task<> recoverStep();
    QCoro::Task<> confirmStep(QString code);
    QCoro::Task<> changeStep(Json shown, std::optional<bool> enabled, bool unlink);

    std::shared_ptr<CommunicationRepository> repository_;
};

// The e-mail box's controller, kept while its page listens to it.
extern const Provider<BusinessEmailController> businessEmailControllerProvider;

}  // namespace verdane
