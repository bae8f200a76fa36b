#include "features/messages/application/analysis_controllers.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "features/messages/application/analysis_client.h"

namespace verdane {

AnalysisResultController::AnalysisResultController(std::shared_ptr<AnalysisClient> client, QString invocationId)
    : StateNotifier(AnalysisResultState{}), client_(std::move(client)), invocationId_(std::move(invocationId)) {}

QCoro::Task<> AnalysisResultController::read() {
    const auto self = guardOf(this);
    try {
        auto reading = client_->result(invocationId_);
        AnalysisResult result = co_await std::move(reading);
        if (self) {
            update([&](AnalysisResultState& s) {
                s.result = std::move(result);
                s.failure = nullptr;
            });
        }
    } catch (...) {
        if (self) {
            update([](AnalysisResultState& s) { s.failure = std::current_exception(); });
        }
    }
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
    const int readNumber = ++reads_;
    try {
        auto reading = client_->preference();
        AnalysisPreference preference = co_await std::move(reading);
        if (self && readNumber == reads_) {
            update([&](AnalysisPreferenceState& s) {
                s.preference = std::move(preference);
                s.failure = nullptr;
            });
        }
    } catch (...) {
        if (self && readNumber == reads_) {
            update([](AnalysisPreferenceState& s) { s.failure = std::current_exception(); });
        }
    }
}

QCoro::Task<> AnalysisPreferenceController::save(bool enabled) {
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
    tasks_.start(read());
    try {
        auto saving = client_->setPreference(enabled);
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            update([](AnalysisPreferenceState& s) { s.saveError = verdane::errorText(std::current_exception()); });
        }
    }
    if (!self) {
        co_return;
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
