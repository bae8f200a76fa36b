/*
 * Drives the state of one analysis from cache lookup through streaming to storage. Each load takes
 * a new attempt number, and after a wait that leads to a state change it checks that the number is
 * still current. A newer load or a disposal thus silences an older one. The billing overview and
 * AI profile are refreshed once a stream has ended, in success or failure.
 */
#include "features/agent_plugins/application/single_action_analysis_controller.h"

#include "core/di/guard.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_plugins/application/scenario_agent_providers.h"
#include "features/agent_plugins/infrastructure/agent_api_service.h"

#include <QUuid>

namespace verdane {
namespace {

// The message of the system's own exceptions; the text form of any other error.
QString analysisErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& failure) {
        return failure.message();
    } catch (...) {
        return errorText(error);
    }
}

}  // namespace

SingleActionAnalysisController::SingleActionAnalysisController(ProviderContainer& container, QString actionId)
    : StateNotifier(SingleActionAnalysisState{}), container_(container), actionId_(std::move(actionId)) {}

SingleActionAnalysisController::~SingleActionAnalysisController() { dispose(); }

// The destructor calls this too, so the flag turns a second call into a no-op. Raising the attempt
// number makes a suspended load stop at its next check.
void SingleActionAnalysisController::dispose() {
    if (std::exchange(disposed_, true)) {
        return;
    }
    ++attempt_;
    if (auto stream = std::exchange(stream_, nullptr)) {
        stream->cancel();  // the journal record stays; the next opening settles it
    }
    StateNotifier::dispose();
}

void SingleActionAnalysisController::refreshBalance() {
    container_.invalidate(aiBillingOverviewProvider);
    startAiProfileReload(container_);
}

// The state is reset first because a load appends pieces to the text it finds: without the reset,
// a retry after a broken stream would join the new answer to the old fragment.
QCoro::Task<> SingleActionAnalysisController::retry() {
    setState(SingleActionAnalysisState{});
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<> SingleActionAnalysisController::load() {
    const auto self = guardOf(this);
    const qint64 attempt = ++attempt_;
    // The guard comes first: the members may be read only while the controller still exists.
    const auto current = [&] { return self && !disposed_ && attempt == attempt_; };
    const std::shared_ptr<AgentApiService> service = container_.read(agentApiServiceProvider);
    std::optional<QString> cached;
    try {
        auto reading = service->getAnalysisContent(localId());
        cached = co_await std::move(reading);
    } catch (...) {
        // An unreadable cache requests nothing: a paid analysis may be stored there.
        if (current()) {
            const QString message = analysisErrorText(std::current_exception());
            update([&message](SingleActionAnalysisState& s) {
                s.loading = false;
                s.error = message;
            });
        }
        co_return;
    }
    if (!current()) {
        co_return;
    }
    // An empty cached text counts as no analysis, so it leads to a new request just as an absent
    // one does.
    if (cached && !cached->isEmpty()) {
        setState({.text = *cached, .loading = false, .complete = true});
        co_return;
    }
    update([](SingleActionAnalysisState& s) {
        s.loading = true;
        s.error.reset();
        s.readAloudToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    });
    stream_ = service->streamSingleActionAnalysis(actionId_);
    // The local pointer keeps the stream alive through the loop when disposal clears the member
    // during a wait.
    const std::shared_ptr<AgentTextStream> stream = stream_;
    std::exception_ptr failure;
    try {
        while (true) {
            auto next = stream->next();
            const std::optional<QString> piece = co_await std::move(next);
            if (!current()) {
                co_return;
            }
            // An absent piece marks the regular end of the stream; an empty piece does not end it.
            if (!piece) {
                break;
            }
            const QString text = *piece;
            update([&text](SingleActionAnalysisState& s) {
                s.text += text;
                s.loading = false;
                ++s.pieces;
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current()) {
        co_return;
    }
    stream_.reset();
    // This comes before the failure is looked at, since a stream that broke off may also have
    // changed the balance.
    refreshBalance();
    if (failure) {
        const QString message = analysisErrorText(failure);
        update([&message](SingleActionAnalysisState& s) {
            s.loading = false;
            s.error = message;
        });
        co_return;
    }
    if (state().text.isEmpty()) {
        // An empty answer is no analysis: nothing is stored, and the retry asks again.
        update([](SingleActionAnalysisState& s) {
            s.loading = false;
            s.error = QStringLiteral("智能体响应为空");
        });
        co_return;
    }
    // The view sees the analysis as complete before it is stored, so a slow or failed write does
    // not hold it back.
    update([](SingleActionAnalysisState& s) { s.complete = true; });
    const QString text = state().text;
    try {
        auto storing = service->saveSingleActionAnalysis(localId(), text);
        co_await std::move(storing);
    } catch (...) {
        // An analysis that could not be kept is asked for again at the next opening; the user is not told.
    }
}

}  // namespace verdane
