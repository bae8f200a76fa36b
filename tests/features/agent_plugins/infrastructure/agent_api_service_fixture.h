#pragma once
// The scenario agents' service of "u1" in the app's container against the
// test service, its journal, and a runner that moves the recovery clock on
// while a task waits.
#include "core/database/database_provider.h"
#include "core/error/app_exceptions.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/agent_plugins/infrastructure/ai_pending_scenario_request_store.h"
#include "features/agent_plugins/infrastructure/agent_api_service.h"
#include "tests/features/agent_center/agent_center_fixture.h"
#include "tests/support/manual_timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace verdane::test {

class AgentApiServiceFixture : public AgentCenterTest {
protected:
    void SetUp() override {
        AgentCenterTest::SetUp();
        makeAgents();
    }
    // The service of the open container.
    void makeAgents() {
        agents = std::make_shared<AgentApiService>(container().read(apiClientProvider),
                                                   container().read(databaseProvider),
                                                   container().read(storageServiceProvider), QStringLiteral("u1"),
                                                   clock);
    }
    AiPendingScenarioRequestStore journal() {
        return AiPendingScenarioRequestStore(container().read(storageServiceProvider), QStringLiteral("u1"),
                                             container().read(apiClientProvider)->httpClient()->options().baseUrl);
    }
    // Runs a task to its end, moving the recovery clock on while it waits.
    template <typename T>
    T settle(QCoro::Task<T> task) {
        auto started = startTask(std::move(task));
        QElapsedTimer spent;
        spent.start();
        while (!started.done() && spent.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            clock->advance(std::chrono::milliseconds(800));
        }
        if (!started.done()) {
            throw std::runtime_error("the task did not end");
        }
        if (started.error()) {
            std::rethrow_exception(started.error());
        }
        return started.take();
    }
    QString analysis(const QString& actionId, QString* failure = nullptr) {
        auto stream = agents->streamSingleActionAnalysis(actionId);
        QString text;
        try {
            while (const std::optional<QString> piece = settle(stream->next())) {
                text += *piece;
            }
        } catch (const AppException& error) {
            if (failure) {
                *failure = error.message();
            }
        }
        return text;
    }

    std::shared_ptr<ManualTimers> clock = std::make_shared<ManualTimers>();
    std::shared_ptr<AgentApiService> agents;
};

}  // namespace verdane::test
