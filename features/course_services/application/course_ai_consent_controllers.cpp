/*
 * Loads the account's consents page by page, and takes a single consent through reading, quoting,
 * confirming, declining and recovery. Each action on a single consent hands its step coroutine to
 * run(), which refuses overlap through the busy flag, stops the poll, awaits the step, then reads
 * the journal record and publishes the result. Steps write the consent and quote themselves and
 * report failure by throwing, which run() turns into state. Guards taken before the waits tell
 * afterwards whether the controller still exists.
 */
#include "features/course_services/application/course_ai_consent_controllers.h"

#include "core/di/guard.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/settled.h"
#include "features/course_services/infrastructure/course_ai_consent_repository.h"

namespace verdane {

CourseAiConsentsController::CourseAiConsentsController(std::shared_ptr<CourseAiConsentRepository> repository)
    : StateNotifier<CourseAiConsentsState>(CourseAiConsentsState{}), repository_(std::move(repository)) {}

// With `more`, page + 1 is fetched and appended; otherwise page 1 replaces the list. The page
// number moves only on success: when page 3 fails, page stays 2 and the next load(true) asks for 3
// again.
QCoro::Task<> CourseAiConsentsController::load(bool more) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    // The local reference keeps the repository alive while list() is suspended, even if the
    // controller goes away meanwhile.
    const std::shared_ptr<CourseAiConsentRepository> repository = repository_;
    const int page = more ? state().page + 1 : 1;
    update([](CourseAiConsentsState& s) {
        s.busy = true;
        s.failure = nullptr;
    });
    auto listing = settled(repository->list(page));
    const Settled<CourseAiConsentList> read = co_await std::move(listing);
    if (!self) {
        co_return;
    }
    // The old list is cleared only once its replacement has arrived, so a failed read leaves the
    // shown consents in place beside the failure.
    update([&](CourseAiConsentsState& s) {
        if (read.value) {
            if (!more) {
                s.consents.clear();
            }
            s.consents.insert(s.consents.end(), read.value->content.begin(), read.value->content.end());
            s.page = page;
            s.last = read.value->last;
        }
        s.failure = read.error;
        s.busy = false;
    });
}

CourseAiConsentController::CourseAiConsentController(std::shared_ptr<CourseAiConsentRepository> repository,
                                                     QString consentId, std::shared_ptr<OneShotTimers> timers,
                                                     std::function<qint64()> nowMs, std::function<bool()> foreground)
    : StateNotifier<CourseAiConsentState>(CourseAiConsentState{}), repository_(std::move(repository)),
      consentId_(std::move(consentId)), timers_(std::move(timers)), nowMs_(std::move(nowMs)),
      foreground_(std::move(foreground)) {}

CourseAiConsentController::~CourseAiConsentController() = default;

void CourseAiConsentController::dispose() {
    poll_.reset();
    StateNotifier<CourseAiConsentState>::dispose();
}

// A call made while another action runs is dropped, not queued, and leaves no failure behind. An
// exception from the step does not leave this coroutine: settled() holds it until it is put into
// state.
QCoro::Task<> CourseAiConsentController::run(std::function<QCoro::Task<>()> action) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseAiConsentRepository> repository = repository_;
    const QString consentId = consentId_;
    poll_.reset();
    update([](CourseAiConsentState& s) {
        s.busy = true;
        s.failure = nullptr;
    });
    auto acting = settled(action());
    const Settled<void> acted = co_await std::move(acting);
    if (!self) {
        co_return;
    }
    // Read after the step, and also when the step failed, so that the record shows what the
    // attempt left in the journal.
    auto reading = settled(repository->journal().get(consentId));
    Settled<std::optional<Json>> record = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    // When both fail, the journal's error is the one shown. A failed journal read also clears the
    // record instead of keeping the previous one.
    const std::exception_ptr failure = record.error ? record.error : acted.error;
    update([&](CourseAiConsentState& s) {
        s.record = record.value ? std::move(*record.value) : std::nullopt;
        s.failure = failure;
        s.busy = false;
    });
    // Each timer fires once; its load() comes back through run() and arms the next, so the eight
    // seconds count from the end of one read to the start of the next. A failure or a consent that
    // no longer runs ends the chain.
    if (!failure && state().consent && state().consent->running() && foreground_()) {
        poll_ = timers_->start(pollInterval, [self] {
            if (self) {
                self->tasks_.start(self->load());
            }
        });
    }
}

QCoro::Task<> CourseAiConsentController::load() {
    return run([this] { return loadStep(); });
}

QCoro::Task<> CourseAiConsentController::loadStep() {
    const auto self = guardOf(this);
    {
        auto reading = self->repository_->get(self->consentId_);
        CourseAiConsent consent = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        self->update([&](CourseAiConsentState& s) {
            // A quote outlives a reload only while the consent still awaits and has the quote's
            // version. A quote for version 4 goes when version 5 arrives, and confirm() then
            // refuses until a new one is read.
            const bool keepQuote = s.quote && consent.awaiting() && consent.version() == s.quote->version();
            if (!keepQuote) {
                s.quote.reset();
            }
            s.consent = std::move(consent);
        });
    }
}

QCoro::Task<> CourseAiConsentController::getQuote() {
    return run([this] { return quoteStep(); });
}

QCoro::Task<> CourseAiConsentController::quoteStep() {
    const auto self = guardOf(this);
    {
        auto quoting = self->repository_->quote(self->consentId_);
        CourseAiQuote quote = co_await std::move(quoting);
        if (!self) {
            co_return;
        }
        self->update([&](CourseAiConsentState& s) {
            // The consent is taken out first, because the next statement moves the quote away.
            s.consent = quote.consent();
            s.quote = std::move(quote);
        });
    }
}

QCoro::Task<> CourseAiConsentController::confirm(Ask accept) {
    // The lambda is no coroutine itself: it passes `accept` by value into the step's own frame, so
    // nothing depends on the lambda living through the waits.
    return run([this, accept] { return confirmStep(accept); });
}

QCoro::Task<> CourseAiConsentController::confirmStep(Ask accept) {
    const auto self = guardOf(this);
    {
        // A copy, so what is sent after the dialog is the very quote that was checked here.
        const std::optional<CourseAiQuote> quote = self->state().quote;
        if (!quote || quote->expired(self->nowMs_())) {
            self->update([](CourseAiConsentState& s) { s.quote.reset(); });
            throw UserApiException(QStringLiteral("报价已过期，请重新查看费用。"));
        }
        auto asking = accept();
        const bool accepted = co_await std::move(asking);
        // A user's no is not a failure: the quote stays, and run() still reads the record and may
        // arm the poll.
        if (!self || !accepted) {
            co_return;
        }
        auto confirming = self->repository_->confirm(self->consentId_, *quote);
        CourseAiConsent consent = co_await std::move(confirming);
        if (!self) {
            co_return;
        }
        // Reached only on success. If the repository throws, the quote stays in state for another
        // try until it expires.
        self->update([&](CourseAiConsentState& s) {
            s.consent = std::move(consent);
            s.quote.reset();
        });
    }
}

QCoro::Task<> CourseAiConsentController::decline(Ask confirmDecline) {
    return run([this, confirmDecline] { return declineStep(confirmDecline); });
}

QCoro::Task<> CourseAiConsentController::declineStep(Ask confirmDecline) {
    const auto self = guardOf(this);
    {
        auto asking = confirmDecline();
        const bool confirmed = co_await std::move(asking);
        // Without a loaded consent nothing is sent, and the step ends as it does after a no.
        if (!self || !confirmed || !self->state().consent) {
            co_return;
        }
        auto declining = self->repository_->decline(*self->state().consent);
        CourseAiConsent consent = co_await std::move(declining);
        if (!self) {
            co_return;
        }
        self->update([&](CourseAiConsentState& s) {
            s.consent = std::move(consent);
            s.quote.reset();
        });
    }
}

QCoro::Task<> CourseAiConsentController::recover() {
    return run([this] { return recoverStep(); });
}

QCoro::Task<> CourseAiConsentController::recoverStep() {
    const auto self = guardOf(this);
    {
        auto recovering = self->repository_->recover(self->consentId_);
        CourseAiConsent consent = co_await std::move(recovering);
        if (!self) {
            co_return;
        }
        // Any earlier quote goes with the recovery, so confirming afterwards needs a new
        // getQuote().
        self->update([&](CourseAiConsentState& s) {
            s.consent = std::move(consent);
            s.quote.reset();
        });
    }
}

// Coming back reads at once instead of waiting out an interval. During a running action nothing is
// started here, since run() asks foreground_() itself before it arms the poll.
void CourseAiConsentController::lifecycleChanged(bool foreground) {
    poll_.reset();
    if (foreground && !state().busy) {
        tasks_.start(load());
    }
}

}  // namespace verdane
