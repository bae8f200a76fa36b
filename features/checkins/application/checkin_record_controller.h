#pragma once
// The AI feedback of one check-in record: the held request (its ids survive a
// lost answer so the next press sends the same ones), the quote and balance
// check, the journaled order, and the 2 s reload while feedback is generated.
#include "core/di/state_notifier.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class CheckinFeedbackGateway;
class OneShotTimers;
class PendingTimer;
class TavixCheckinService;

struct CheckinRecordState {
    bool busy = false;
    std::optional<QString> heldRequestId;
    std::optional<QString> heldQuoteId;
    int failureSerial = 0;
    std::exception_ptr failure;
    int acceptedSerial = 0;
    int insufficientSerial = 0;
    double balance = 0;
    double required = 0;
    bool held() const { return heldRequestId.has_value(); }
};

struct CheckinRecordServices {
    std::shared_ptr<CheckinFeedbackGateway> gateway;
    std::shared_ptr<TavixCheckinService> api;
    std::shared_ptr<OneShotTimers> timers;
    // Reads the record again (and, after an order, the timeline's first page).
    std::function<void(bool timelineToo)> reload;
    // Asks before a paid order: (most it can cost, balance) → go on.
    std::function<QCoro::Task<bool>(QString, QString)> confirmCharge;
};

class CheckinRecordController : public StateNotifier<CheckinRecordState> {
    Q_OBJECT
public:
    CheckinRecordController(QString recordId, CheckinRecordServices services);
    ~CheckinRecordController() override;

    void setConfirmCharge(std::function<QCoro::Task<bool>(QString, QString)> confirm) {
        services_.confirmCharge = std::move(confirm);
    }
    QCoro::Task<> restorePendingFeedback();
    QCoro::Task<> startFeedbackFlow();
    // Arms the 2 s reload while the feedback is being generated; stops it otherwise.
    void updatePolling(bool feedbackInProgress);

private:
    QCoro::Task<> acceptFeedback();
    void update(const std::function<void(CheckinRecordState&)>& change);

    QString recordId_;
    CheckinRecordServices services_;
    std::unique_ptr<PendingTimer> poll_;
};

}  // namespace verdane
