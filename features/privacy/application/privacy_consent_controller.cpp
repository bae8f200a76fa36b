/*
 * Stores the acceptance of the privacy notice and publishes it as a bool state. accept() starts
 * save() at most once at a time and shares its outcome through a future; settle() carries the
 * result from the coroutine to that future. The state turns true only after the write has
 * succeeded within its limit.
 */
#include "features/privacy/application/privacy_consent_controller.h"

#include "core/di/guard.h"
#include "core/network/snapshots/read_timeout.h"
#include "features/privacy/domain/privacy_notice.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

namespace verdane {
namespace {

QString consentKey() { return QString::fromLatin1(privacyNoticeAcceptedRevisionKey); }

// Puts back what was stored before (or nothing); errors here change nothing more.
QCoro::Task<> restorePrevious(std::shared_ptr<PreferencesStore> preferences,
                              std::optional<PreferencesStore::Value> previous, std::chrono::milliseconds limit) {
    try {
        if (previous) {
            auto restoring = withTimeout(preferences->setValue(consentKey(), *previous), limit);
            co_await std::move(restoring);
        } else {
            auto removing = withTimeout(preferences->remove(consentKey()), limit);
            co_await std::move(removing);
        }
    } catch (...) {
    }
}

QCoro::Task<bool> save(Guard<PrivacyConsentController> controller, std::shared_ptr<PreferencesStore> preferences,
                       std::chrono::milliseconds limit) {
    // Read before the write, because afterwards the old value can no longer be told from the new
    // one.
    const std::optional<PreferencesStore::Value> previous = preferences->value(consentKey());
    bool stored = false;
    try {
        auto saving =
            withTimeout(preferences->setString(consentKey(), QString::fromLatin1(currentPrivacyNoticeRevision)), limit);
        co_await std::move(saving);
        stored = true;
    } catch (...) {
    }
    // The restoring waits until here because co_await is not allowed inside a catch handler.
    if (!stored) {
        auto restoring = restorePrevious(preferences, previous, limit);
        co_await std::move(restoring);
        co_return false;
    }
    // The controller may be gone by now; the result is still true because the value is stored.
    if (controller) {
        controller->setState(true);
    }
    co_return true;
}

QCoro::Task<> settle(QCoro::Task<bool> saving, std::shared_ptr<QPromise<bool>> promise) {
    const bool stored = co_await std::move(saving);
    promise->addResult(stored);
    promise->finish();
}

}  // namespace

// The base is initialised before the members, so the store is read before the pointer is moved
// away. It must not be null.
PrivacyConsentController::PrivacyConsentController(std::shared_ptr<PreferencesStore> preferences,
                                                   std::chrono::milliseconds writeLimit)
    : StateNotifier(accepted(*preferences)), preferences_(std::move(preferences)), writeLimit_(writeLimit) {}

bool PrivacyConsentController::accepted(const PreferencesStore& preferences) {
    const auto stored = preferences.value(consentKey());
    // A stored value of another type than text gives null here and counts as not accepted.
    const QString* text = stored ? std::get_if<QString>(&*stored) : nullptr;
    return text && *text == QLatin1String(currentPrivacyNoticeRevision);
}

QCoro::Task<bool> PrivacyConsentController::accept() {
    // A second press during a save finds an unfinished future and waits for the same result; after
    // it has finished, a press starts a new write.
    if (!saving_ || saving_->isFinished()) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        saving_ = promise->future();
        settle(save(guardOf(this), preferences_, writeLimit_), promise);
    }
    // A copy, so this waiter keeps its own future even if a later press replaces saving_ or the
    // controller goes away.
    QFuture<bool> saving = *saving_;
    co_return co_await saving;
}

}  // namespace verdane
