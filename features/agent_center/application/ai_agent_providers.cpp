/*
 * Builds the providers through which agent lists, conversation pages, the billing overview and
 * pending requests are obtained for the current user. The list, page and billing providers share
 * one path: a service bound to the user id does the reading, and a cache-first handle loads the
 * result under a snapshot key. Narrower agent lists hold no request of their own; they listen to a
 * list entry and filter each state it reports. Looking up one agent also starts from the full list
 * and turns to the service only when that list has settled without the code.
 */
#include "features/agent_center/application/ai_agent_providers.h"

#include "core/database/database_provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/platform/container_tasks.h"
#include "core/storage/storage_providers.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"

namespace verdane {
namespace {

// Creates the handle, starts its load and ties its disposal to the entry. The snapshotKey must
// differ between data sets of the same account, since user and base URL are the only other parts
// of the identity passed along.
template <typename T, typename Read>
std::shared_ptr<CacheFirstHandle<T>> aiCacheFirst(Ref& ref, QString snapshotKey, Read read) {
    // Both the service and the user id are watched, so a change of user rebuilds the entry with a
    // new handle instead of reusing one filled for the previous account.
    const std::shared_ptr<AiAgentApiService> api = ref.watch(aiAgentApiServiceProvider);
    const QString userId = *ref.watch(currentUserIdProvider);
    const QString baseUrl = ref.read(apiClientProvider)->httpClient()->options().baseUrl;
    const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
    // The account is captured by value, so the handle keeps answering with the user and base URL
    // it was built for, even if a load is still running when the current user changes.
    auto handle = std::make_shared<CacheFirstHandle<T>>(
        [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
    // The load runs as a container task, so the handle is returned at once and its state is filled
    // in later. The read callback owns the service through its shared pointer.
    ref.read(containerTasksProvider)->start(handle->load(std::move(snapshotKey), [api, read] { return read(api); }));
    ref.onDispose([handle] { handle->dispose(); });
    return handle;
}

// A value that follows another entry's state without being rebuilt by it:
// it listens (which keeps that entry alive) and maps each new state.
template <typename T, typename Source>
std::shared_ptr<AiDerivedValue<T>> followedValue(Ref& ref, const Provider<Source>& source,
                                                 std::function<AsyncValue<T>(const Source&)> map) {
    auto value = std::make_shared<AiDerivedValue<T>>(AsyncValue<T>::loading());
    ProviderContainer* container = &ref.container();
    // The callback outlives this function, so it copies the provider and the map. It holds the
    // value only weakly: the subscription stores the callback, and a strong pointer there would
    // keep the value alive for as long as the subscription exists.
    const auto refresh = [container, source, weak = std::weak_ptr(value), map] {
        if (const auto target = weak.lock()) {
            target->setState(map(*container->read(source)));
        }
    };
    auto subscription = std::make_shared<ProviderSubscription>(ref.listen(source, refresh));
    ref.onDispose([subscription] { subscription->close(); });
    // Listening covers later changes, so the present state is mapped once here; otherwise a source
    // that had already settled would leave the value at loading.
    refresh();
    return value;
}

// The agents of a list that pass `keep`; loading and failure pass through.
std::shared_ptr<AiDerivedValue<AiAgentList>> filteredAgents(Ref& ref, const Provider<CacheFirstHandle<AiAgentList>>& from,
                                                            bool (*keep)(const AiAgent&)) {
    return followedValue<AiAgentList, CacheFirstHandle<AiAgentList>>(
        ref, from, [keep](const CacheFirstHandle<AiAgentList>& handle) {
            const AsyncValue<AiAgentList>& source = handle.state();
            const auto filter = [keep](const AiAgentList& agents) {
                AiAgentList kept;
                for (const AiAgent& agent : agents) {
                    if (keep(agent)) {
                        kept.append(agent);
                    }
                }
                return kept;
            };
            const AiAgentList* shown = source.valueOrNull();
            // Filtering comes before the state is examined, so a reload or failure still carries
            // the agents already known. If 2 of 5 agents pass, those 2 stay available while the
            // list loads again; with no list yet, previous is empty.
            const std::optional<AiAgentList> previous = shown ? std::optional(filter(*shown)) : std::nullopt;
            if (source.isLoading()) {
                return AsyncValue<AiAgentList>::loading(previous);
            }
            if (source.hasError()) {
                return AsyncValue<AiAgentList>::error(source.error(), previous);
            }
            // Reached only when the source is neither loading nor failed, a state in which it must
            // hold a list, so previous has a value. An empty list still counts as data.
            return AsyncValue<AiAgentList>::data(*previous);
        });
}

// Parameters are taken by value because the coroutine frame must own them across the suspension;
// the caller's copies may be gone by then.
QCoro::Task<> loadSingleAgent(std::weak_ptr<AiDerivedValue<AiAgent>> target, std::shared_ptr<AiAgentApiService> api,
                              QString code) {
    auto reading = AsyncValue<AiAgent>::guard(api->getAgent(code));
    AsyncValue<AiAgent> value = co_await std::move(reading);
    // The entry may have been dropped while the request ran, in which case the result is
    // discarded.
    if (const auto shown = target.lock()) {
        shown->setState(std::move(value));
    }
}

}  // namespace

const Provider<AiAgentApiService> aiAgentApiServiceProvider{
    "aiAgentApiServiceProvider", [](Ref& ref) {
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<AiAgentApiService>(ref.read(apiClientProvider), ref.read(diagnosticStoreProvider),
                                                   userId);
    }};

// Exposes the same service instance through the AiInvocations type, and follows it when a new user
// id causes it to be rebuilt.
const Provider<AiInvocations> aiInvocationsProvider{
    "aiInvocationsProvider",
    [](Ref& ref) -> std::shared_ptr<AiInvocations> { return ref.watch(aiAgentApiServiceProvider); }};

// Builds the service outside the provider graph, for callers that bring their own client and may
// pass no expected user id.
std::shared_ptr<AiInvocations> makeAiInvocations(std::shared_ptr<ApiClient> client,
                                                 std::shared_ptr<DiagnosticStore> diagnostics,
                                                 std::optional<QString> expectedUserId) {
    return std::make_shared<AiAgentApiService>(std::move(client), std::move(diagnostics), std::move(expectedUserId));
}

const Provider<CacheFirstHandle<AiAgentList>> aiAgentsProvider{
    "aiAgentsProvider",
    [](Ref& ref) {
        return aiCacheFirst<AiAgentList>(ref, QStringLiteral("agents"),
                                         [](std::shared_ptr<AiAgentApiService> api) { return api->listAgents(); });
    },
    Lifetime::autoDispose};

// Resolves one agent by code, preferring the catalogue's entry. Each later catalogue state is
// searched again, so an agent that appears or changes there replaces the value shown, even after
// the single read was started.
const ResettableProviderFamily<AiDerivedValue<AiAgent>, QString> aiAgentProvider{
    "aiAgentProvider", [](Ref& ref, const QString& code) {
        const std::shared_ptr<AiAgentApiService> api = ref.watch(aiAgentApiServiceProvider);
        // The single read runs at most once per entry, when the catalogue has settled without the agent.
        auto askedService = std::make_shared<bool>(false);
        auto value = std::make_shared<AiDerivedValue<AiAgent>>(AsyncValue<AiAgent>::loading());
        ProviderContainer* container = &ref.container();
        const auto follow = [container, api, code, askedService, weak = std::weak_ptr(value)] {
            const auto target = weak.lock();
            if (!target) {
                return;
            }
            const AsyncValue<AiAgentList>& catalogue = container->read(aiAgentsProvider)->state();
            // A list kept during a reload or after a failure is searched too, so a known agent
            // shows without waiting.
            if (const AiAgentList* agents = catalogue.valueOrNull()) {
                for (const AiAgent& agent : *agents) {
                    if (agent.agentCode == code) {
                        target->setState(AsyncValue<AiAgent>::data(agent));
                        return;
                    }
                }
            }
            // While the catalogue loads, the agent may still turn up, so no request is made. A
            // catalogue that failed without containing the code does lead to the single read.
            if (catalogue.isLoading() || *askedService) {
                return;
            }
            *askedService = true;
            container->read(containerTasksProvider)->start(loadSingleAgent(weak, api, code));
        };
        auto subscription = std::make_shared<ProviderSubscription>(ref.listen(aiAgentsProvider, follow));
        ref.onDispose([subscription] { subscription->close(); });
        follow();
        return value;
    }};

const Provider<AiDerivedValue<AiAgentList>> chatAgentsProvider{
    "chatAgentsProvider",
    [](Ref& ref) {
        // Agents tied to a course are left out: a CHAT agent with a courseId is dropped, while an
        // INSPIRATION agent without one appears both here and in inspirationAssistantsProvider.
        return filteredAgents(ref, aiAgentsProvider, [](const AiAgent& agent) {
            return (agent.agentType == QLatin1String("CHAT") || agent.agentType == QLatin1String("INSPIRATION")) &&
                   !agent.courseId;
        });
    },
    Lifetime::autoDispose};

const Provider<AiDerivedValue<AiAgentList>> inspirationAssistantsProvider{
    "inspirationAssistantsProvider",
    [](Ref& ref) {
        return filteredAgents(ref, aiAgentsProvider,
                              [](const AiAgent& agent) { return agent.agentType == QLatin1String("INSPIRATION"); });
    },
    Lifetime::autoDispose};

const Provider<CacheFirstHandle<AiAgentList>> courseChatAgentsProvider{
    "courseChatAgentsProvider",
    [](Ref& ref) {
        return aiCacheFirst<AiAgentList>(ref, QStringLiteral("course-agents"), [](std::shared_ptr<AiAgentApiService> api) {
            return api->listCourseAgents();
        });
    },
    Lifetime::autoDispose};

const Provider<AiDerivedValue<AiAgentList>> availableCourseChatAgentsProvider{
    "availableCourseChatAgentsProvider",
    [](Ref& ref) {
        return filteredAgents(ref, courseChatAgentsProvider, [](const AiAgent& agent) {
            return agent.courseId && agent.agentType == QLatin1String("CHAT") && agent.canChat;
        });
    },
    Lifetime::autoDispose};

const ResettableProviderFamily<CacheFirstHandle<AiConversationPage>, qint64> aiConversationsProvider{
    "aiConversationsProvider", [](Ref& ref, const qint64& page) {
        // The page number is part of the key, so page 2 is stored as "conversations:2" and does
        // not overwrite page 1.
        return aiCacheFirst<AiConversationPage>(
            ref, QStringLiteral("conversations:") + QString::number(page),
            [page](std::shared_ptr<AiAgentApiService> api) { return api->listConversations(page); });
    }};

const ResettableProviderFamily<CacheFirstHandle<AiConversationPage>, qint64> inspirationConversationsProvider{
    "inspirationConversationsProvider", [](Ref& ref, const qint64& page) {
        // A separate key prefix keeps these filtered pages apart from the unfiltered ones with the
        // same number.
        return aiCacheFirst<AiConversationPage>(
            ref, QStringLiteral("inspiration-assistant-conversations:") + QString::number(page),
            [page](std::shared_ptr<AiAgentApiService> api) {
                return api->listConversations(page, QStringLiteral("INSPIRATION"));
            });
    }};

const Provider<CacheFirstHandle<AiBalanceOverview>> aiBillingOverviewProvider{
    "aiBillingOverviewProvider",
    [](Ref& ref) {
        return aiCacheFirst<AiBalanceOverview>(ref, QStringLiteral("agent-balance"),
                                               [](std::shared_ptr<AiAgentApiService> api) {
                                                   return api->getBillingOverview();
                                               });
    },
    Lifetime::autoDispose};

const Provider<AiPendingRequestStore> aiPendingRequestStoreProvider{
    "aiPendingRequestStoreProvider", [](Ref& ref) {
        // The result is unused; watching is what rebuilds the store when the authentication state
        // changes, after which the user id is read afresh. The id "guest" is passed on as no user.
        ref.watch(authControllerProvider);
        const QString userId = *ref.read(currentUserIdProvider);
        return std::make_shared<AiPendingRequestStore>(
            ref.read(storageServiceProvider),
            userId == QLatin1String("guest") ? std::nullopt : std::optional(userId),
            ref.read(apiClientProvider)->httpClient()->options().baseUrl);
    }};

// Resetting the aiAgentProvider entries also discards their askedService flags, so a code missing
// from the catalogue can be requested again.
void invalidateAiAgentProviders(ProviderContainer& container) {
    container.invalidate(aiPendingRequestStoreProvider);
    container.invalidate(aiAgentsProvider);
    container.invalidate(chatAgentsProvider);
    aiAgentProvider.invalidateAll(container);
    container.invalidate(aiBillingOverviewProvider);
    aiConversationsProvider.invalidateAll(container);
}

}  // namespace verdane
