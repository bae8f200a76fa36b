#include "features/messages/application/business_email_controller.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/domain/message_inbox.h"

namespace verdane {
namespace {

std::optional<BusinessEmailRecord> emailRecord(const std::optional<Json>& record) {
    return record ? std::optional(BusinessEmailRecord::fromJson(*record)) : std::nullopt;
}

}  // namespace

BusinessEmailController::BusinessEmailController(std::shared_ptr<CommunicationRepository> repository)
    : StateNotifier(BusinessEmailState{}), repository_(std::move(repository)) {}

QCoro::Task<> BusinessEmailController::run(std::function<QCoro::Task<>()> action) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    update([](BusinessEmailState& s) {
        s.busy = true;
        s.errorText.clear();
    });
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        if (self) {
            update([](BusinessEmailState& s) { s.errorText = verdane::errorText(std::current_exception()); });
        }
    }
    if (!self) {
        co_return;
    }
    try {
        auto verification = repository->pending(kEmailVerificationKey);
        std::optional<BusinessEmailRecord> record = emailRecord(co_await std::move(verification));
        auto change = repository->pending(kEmailChangeKey);
        std::optional<BusinessEmailRecord> changeRecord = emailRecord(co_await std::move(change));
        if (self) {
            update([&](BusinessEmailState& s) {
                s.verificationRecord = std::move(record);
                s.changeRecord = std::move(changeRecord);
            });
        }
    } catch (...) {
        if (self && state().errorText.isEmpty()) {
            update([](BusinessEmailState& s) { s.errorText = verdane::errorText(std::current_exception()); });
        }
    }
    if (self) {
        update([](BusinessEmailState& s) { s.busy = false; });
    }
}

QCoro::Task<> BusinessEmailController::load() {
    auto running = run([this] { return loadStep(); });
    co_await std::move(running);
}

QCoro::Task<> BusinessEmailController::loadStep() {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto verification = repository->pending(kEmailVerificationKey);
    std::optional<BusinessEmailRecord> record = emailRecord(co_await std::move(verification));
    auto change = repository->pending(kEmailChangeKey);
    std::optional<BusinessEmailRecord> changeRecord = emailRecord(co_await std::move(change));
    if (!self) {
        co_return;
    }
    update([&](BusinessEmailState& s) {
        s.verificationRecord = record;
        s.changeRecord = changeRecord;
        if (record) {
            s.suggestedAddress = record->requestedAddress();
            ++s.suggestionSerial;
        }
    });
    auto recovering = repository->recoverEmailChange();
    BusinessMailbox mailbox = BusinessMailbox::fromJson(co_await std::move(recovering));
    auto again = repository->pending(kEmailChangeKey);
    std::optional<BusinessEmailRecord> settled = emailRecord(co_await std::move(again));
    if (self) {
        update([&](BusinessEmailState& s) {
            s.mailbox = std::move(mailbox);
            s.changeRecord = std::move(settled);
        });
    }
}

QCoro::Task<> BusinessEmailController::requestCode(QString address) {
    const bool newRequest = state().verificationRecord.has_value();
    auto running = run([this, address, newRequest] { return requestStep(address, newRequest); });
    co_await std::move(running);
}

QCoro::Task<> BusinessEmailController::requestStep(QString address, bool newRequest) {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto requesting = repository->requestVerification(address, newRequest);
    co_await std::move(requesting);
    auto reading = repository->email();
    BusinessMailbox mailbox = BusinessMailbox::fromJson(co_await std::move(reading));
    if (self) {
        update([&](BusinessEmailState& s) { s.mailbox = std::move(mailbox); });
    }
}

QCoro::Task<> BusinessEmailController::recover() {
    auto running = run([this] { return recoverStep(); });
    co_await std::move(running);
}

QCoro::Task<> BusinessEmailController::recoverStep() {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto recovering = repository->recoverVerification();
    const Json challenge = co_await std::move(recovering);
    if (inboxText(challenge, "status") == QLatin1String("VERIFIED")) {
        auto reading = repository->email();
        BusinessMailbox mailbox = BusinessMailbox::fromJson(co_await std::move(reading));
        if (self) {
            update([&](BusinessEmailState& s) { s.mailbox = std::move(mailbox); });
        }
    }
}

QCoro::Task<> BusinessEmailController::confirm(QString code) {
    auto running = run([this, code] { return confirmStep(code); });
    co_await std::move(running);
}

QCoro::Task<> BusinessEmailController::confirmStep(QString code) {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto confirming = repository->confirmVerification(code);
    BusinessMailbox mailbox = BusinessMailbox::fromJson(co_await std::move(confirming));
    if (self) {
        update([&](BusinessEmailState& s) {
            s.mailbox = std::move(mailbox);
            ++s.confirmedSerial;
        });
    }
}

QCoro::Task<> BusinessEmailController::setDelivery(bool enabled) {
    const Json shown = state().mailbox ? state().mailbox->toJson() : Json::object();
    auto running = run([this, shown, enabled] { return changeStep(shown, enabled, false); });
    co_await std::move(running);
}

QCoro::Task<> BusinessEmailController::unlink() {
    const Json shown = state().mailbox ? state().mailbox->toJson() : Json::object();
    auto running = run([this, shown] { return changeStep(shown, std::nullopt, true); });
    co_await std::move(running);
}

QCoro::Task<> BusinessEmailController::changeStep(Json shown, std::optional<bool> enabled, bool unlink) {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto changing = repository->changeEmail(shown, enabled, unlink);
    BusinessMailbox mailbox = BusinessMailbox::fromJson(co_await std::move(changing));
    if (self) {
        update([&](BusinessEmailState& s) { s.mailbox = std::move(mailbox); });
    }
}

QCoro::Task<> BusinessEmailController::keepCurrent() {
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto running = run([repository] { return repository->forget(kEmailChangeKey); });
    co_await std::move(running);
}

const Provider<BusinessEmailController> businessEmailControllerProvider{
    "businessEmailControllerProvider",
    [](Ref& ref) { return std::make_shared<BusinessEmailController>(ref.read(communicationRepositoryProvider)); },
    Lifetime::autoDispose};

}  // namespace verdane
