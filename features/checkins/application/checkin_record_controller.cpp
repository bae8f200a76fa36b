/*
 * Runs the feedback order of one record, from the stored request through quote and confirmation to
 * sending, and times the reloads while feedback is being made. The held request and quote ids in
 * the state tie the steps together: they are set before sending, reused on a retry, and cleared on
 * success or on a failure that does not keep them. The busy flag admits one flow at a time. Every
 * coroutine checks its guard after a wait before touching the controller, which may have been
 * destroyed meanwhile.
 */
#include "features/checkins/application/checkin_record_controller.h"

#include "core/di/guard.h"
#include "core/utils/one_shot_timers.h"
#include "features/checkins/domain/checkin_feedback_gateway.h"
#include "features/checkins/domain/checkin_feedback_rules.h"
#include "features/checkins/domain/checkin_session.h"
#include "features/tavix/domain/tavix_checkin_service.h"

#include <QUuid>

#include <chrono>

namespace verdane {

CheckinRecordController::CheckinRecordController(QString recordId, CheckinRecordServices services)
    : StateNotifier<CheckinRecordState>(CheckinRecordState{}), recordId_(std::move(recordId)),
      services_(std::move(services)) {}

CheckinRecordController::~CheckinRecordController() = default;

void CheckinRecordController::update(const std::function<void(CheckinRecordState&)>& change) {
    // The change is made on a copy and set once, so several fields altered together appear as one
    // new state.
    CheckinRecordState next = state();
    change(next);
    setState(std::move(next));
}

QCoro::Task<> CheckinRecordController::restorePendingFeedback() {
    const auto self = guardOf(this);
    // Restoring is optional: if the read fails, the state stays as it was and no failure is shown.
    try {
        auto reading = services_.gateway->pendingFeedback(recordId_);
        const std::optional<Json> entry = co_await std::move(reading);
        // A flow that started during the read manages the held ids itself, and the older entry
        // must not overwrite them.
        if (!self || state().busy) {
            co_return;
        }
        const Json rejected = entry ? entry->value("rejected", Json()) : Json();
        // Only an explicit true marks the entry as rejected; a missing or non-boolean flag means
        // the request may still be resent.
        if (entry && !(rejected.is_boolean() && rejected.get<bool>())) {
            const Json body = entry->value("body", Json::object());
            update([&](CheckinRecordState& s) {
                s.heldRequestId = body.value("requestId", Json()).is_string()
                                      ? std::optional<QString>(json::toQt(body["requestId"].get<std::string>()))
                                      : std::nullopt;
                s.heldQuoteId = body.value("quoteId", Json()).is_string()
                                    ? std::optional<QString>(json::toQt(body["quoteId"].get<std::string>()))
                                    : std::nullopt;
            });
        }
    } catch (...) {
    }
}

// An error from the gateway passes through to startFeedbackFlow with the held ids untouched, and
// that method decides whether to keep them. They are cleared only after the order has been
// accepted.
QCoro::Task<> CheckinRecordController::acceptFeedback() {
    const auto self = guardOf(this);
    auto ordering = services_.gateway->feedback(recordId_, state().heldQuoteId, state().heldRequestId);
    co_await std::move(ordering);
    if (!self) {
        co_return;
    }
    update([](CheckinRecordState& s) {
        s.heldRequestId.reset();
        s.heldQuoteId.reset();
        s.acceptedSerial += 1;
    });
    services_.reload(true);
}

QCoro::Task<> CheckinRecordController::startFeedbackFlow() {
    const auto self = guardOf(this);
    // Checked and set with no wait in between, so a second tap cannot start another order.
    if (state().busy) {
        co_return;
    }
    update([](CheckinRecordState& s) { s.busy = true; });
    try {
        auto reading = services_.gateway->pendingFeedback(recordId_);
        const std::optional<Json> entry = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        const Json rejected = entry ? entry->value("rejected", Json()) : Json();
        bool send = false;
        // Three cases: a rejected entry is cleared and a fresh quote follows; an open entry or
        // held ids are sent again without a new quote or question; with neither, a quote comes
        // first.
        if (entry && rejected.is_boolean() && rejected.get<bool>()) {
            auto clearing = services_.gateway->clearRejectedFeedback(recordId_);
            co_await std::move(clearing);
            if (!self) {
                co_return;
            }
            update([](CheckinRecordState& s) {
                s.heldRequestId.reset();
                s.heldQuoteId.reset();
            });
        } else if (entry || state().held()) {
            send = true;
        }
        if (!send) {
            auto quoting = services_.api->quoteCheckinFeedback(recordId_);
            const TavixCheckinFeedbackQuote quote = co_await std::move(quoting);
            if (!self) {
                co_return;
            }
            const CheckinPrice maximum = CheckinPrice::parse(quote.maximumCharge);
            const CheckinPrice balance = CheckinPrice::parse(quote.availableBalance);
            // Too little balance is an outcome, not a failure: the page gets both amounts and the
            // serial, nothing is sent, and the flow ends normally.
            if (!quote.sufficientBalance) {
                update([&](CheckinRecordState& s) {
                    s.balance = balance.decimal().toDouble();
                    s.required = maximum.decimal().toDouble();
                    s.insufficientSerial += 1;
                });
            } else {
                bool go = true;
                // A free order goes straight on. A maximum of 1.50 is 150 hundredths and must be
                // confirmed; without a confirmCharge hook it is not sent.
                if (maximum.hundredths() > 0) {
                    // A paid order shows its most and the balance before anything is spent.
                    go = false;
                    if (services_.confirmCharge) {
                        auto asking = services_.confirmCharge(maximum.decimal(), balance.decimal());
                        go = co_await std::move(asking);
                        if (!self) {
                            co_return;
                        }
                    }
                }
                if (go) {
                    // The ids are stored before sending, so if the outcome stays unclear, the next
                    // attempt repeats this request instead of placing a second order.
                    update([&](CheckinRecordState& s) {
                        s.heldRequestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
                        s.heldQuoteId = quote.quoteId;
                    });
                    send = true;
                }
            }
        }
        if (send) {
            auto accepting = acceptFeedback();
            co_await std::move(accepting);
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        const std::exception_ptr error = std::current_exception();
        // The error decides whether the request may still count. If it is kept, the next start
        // resends the same ids; if not, it begins with a new quote.
        const bool keep = keepsHeldFeedbackRequest(error);
        update([&](CheckinRecordState& s) {
            if (!keep) {
                s.heldRequestId.reset();
                s.heldQuoteId.reset();
            }
            s.failure = error;
            s.failureSerial += 1;
        });
        // The record is read again after a failure, as its state on the service may have changed;
        // the timeline is left alone.
        services_.reload(false);
    }
    // Reached after success, refusal and failure alike, so the flow can be started again.
    if (self) {
        update([](CheckinRecordState& s) { s.busy = false; });
    }
}

// Each timer fires once. Polling goes on only if this is called again with feedback still in
// progress after the reload.
void CheckinRecordController::updatePolling(bool feedbackInProgress) {
    if (!feedbackInProgress) {
        poll_.reset();
        return;
    }
    // A running wait is kept, so frequent calls do not push the reload back.
    if (poll_ && poll_->active()) {
        return;
    }
    poll_ = services_.timers->start(std::chrono::seconds(2), [this] {
        // Cleared before the reload, so a call to updatePolling that follows from it finds no old
        // timer and can start the next wait.
        poll_.reset();
        services_.reload(false);
    });
}

}  // namespace verdane
