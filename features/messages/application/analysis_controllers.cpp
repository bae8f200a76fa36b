/*
 * Loads analysis data into notifier states. settled() hands back either a value or an error, so a
 * failed request ends up in the state instead of leaving the coroutine as an exception. After each
 * co_await the guard is checked before members are touched, because the controller may have been
 * destroyed meanwhile.
 */
#include "features/messages/application/analysis_controllers.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "features/messages/application/analysis_client.h"

namespace verdane {

AnalysisResultController::AnalysisResultController(std::shared_ptr<AnalysisClient> client, QString invocationId)
    : StateNotifier(AnalysisResultState{}), client_(std::move(client)), invocationId_(std::move(invocationId)) {}

QCoro::Task<> AnalysisResultController::read() {
    const auto self = guardOf(this);
    auto reading = settled(client_->result(invocationId_));
    Settled<AnalysisResult> result = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    update([&](AnalysisResultState& s) {
        // A failed read keeps the earlier result and sets failure beside it; a successful one
        // clears failure, as error is then null.
        if (result.value) {
            s.result = std::move(*result.value);
        }
        s.failure = result.error;
    });
}

const ProviderFamily<AnalysisResultController, QString> analysisResultControllerProvider{
    "analysisResultControllerProvider",
    [](Ref& ref, const QString& invocationId) {
        return std::make_shared<AnalysisResultController>(ref.read(analysisClientProvider), invocationId);
    },
    Lifetime::autoDispose};

AnalysisPreferenceController::AnalysisPreferenceController(std::shared_ptr<AnalysisClient> client)
    : StateNotifier(AnalysisPreferenceState{}), client_(std::move(client)) {}

QCoro::Task<> AnalysisPreferenceController::read() {
    const auto self = guardOf(this);
    // Numbers the reads so that only the latest may write: if read 2 starts while read 1 is
    // waiting, reads_ is 2 and the reply to read 1 is dropped.
    const int readNumber = ++reads_;
    auto reading = settled(client_->preference());
    Settled<AnalysisPreference> preference = co_await std::move(reading);
    if (!self || readNumber != reads_) {
        co_return;
    }
    update([&](AnalysisPreferenceState& s) {
        if (preference.value) {
            s.preference = std::move(*preference.value);
        }
        s.failure = preference.error;
    });
}

QCoro::Task<> AnalysisPreferenceController::save(bool enabled) {
    // Set before the first wait below, this flag makes a second call return at once without
    // sending anything.
    if (state().saving) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](AnalysisPreferenceState& s) {
        s.saving = true;
        if (s.preference) {
            s.failure = nullptr;
        }
    });
    // Runs alongside the save. If it is still waiting when the save ends, the read below takes a
    // higher number and this reply is ignored.
    tasks_.start(read());
    auto saving = settled(client_->setPreference(enabled));
    const Settled<void> saved = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    if (saved.error) {
        // A failed save does not return early: the preference is still read again and saving is
        // still reset.
        update([&](AnalysisPreferenceState& s) { s.saveError = verdane::errorText(saved.error); });
    }
    // The switch stays disabled until it shows what the service now holds.
    auto reading = read();
    co_await std::move(reading);
    if (self) {
        update([](AnalysisPreferenceState& s) { s.saving = false; });
    }
}

const Provider<AnalysisPreferenceController> analysisPreferenceControllerProvider{
    "analysisPreferenceControllerProvider",
    [](Ref& ref) { return std::make_shared<AnalysisPreferenceController>(ref.read(analysisClientProvider)); },
    Lifetime::autoDispose};

}  // namespace verdane
