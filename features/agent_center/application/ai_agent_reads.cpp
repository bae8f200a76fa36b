#include "features/agent_center/application/ai_agent_reads.h"

#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"

#include <QCoreApplication>

#include <coroutine>

namespace verdane {
namespace {

// Resumes (from the event loop) after the next change of a provider's entry:
// a rebuild, an invalidation or a new state.
struct ProviderChangeAwaiter {
    ProviderContainer& container;
    Provider<AiDerivedValue<AiAgent>> provider;
    std::shared_ptr<ProviderSubscription> subscription = std::make_shared<ProviderSubscription>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto once = std::make_shared<bool>(false);
        *subscription = container.listen(provider, [handle, once] {
            if (std::exchange(*once, true)) {
                return;
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() { subscription->close(); }
};

}  // namespace

QCoro::Task<AiBalanceOverview> readFreshAiBalance(ProviderContainer& container) {
    container.invalidate(aiBillingOverviewProvider);
    const std::shared_ptr<AiAgentApiService> api = container.read(aiAgentApiServiceProvider);
    auto reading = api->getBillingOverview();
    co_return co_await std::move(reading);
}

QCoro::Task<AiAgent> readAiAgent(ProviderContainer& container, QString agentCode) {
    const Provider<AiDerivedValue<AiAgent>> provider = aiAgentProvider(agentCode);
    // Held while waiting, so that the entry is not dropped meanwhile.
    const ProviderSubscription keep = container.listen(provider, [] {});
    while (true) {
        const std::shared_ptr<AiDerivedValue<AiAgent>> value = container.read(provider);
        if (!value->state().isLoading()) {
            co_return value->state().value();
        }
        ProviderChangeAwaiter changing{container, provider};
        co_await changing;
    }
}

QCoro::Task<> reloadAiProfile(ProviderContainer& container) {
    const std::shared_ptr<AiProfileHooks> hooks = container.read(aiProfileHooksProvider);
    if (hooks->reloadProfile) {
        auto reloading = hooks->reloadProfile(container);
        co_await std::move(reloading);
    }
}

}  // namespace verdane
