/*
 * Builds the overrides that connect the queued drafts to the record repositories, the home page
 * and the edit dialog. The repository overrides return wrappers, functions that run later with the
 * online repository and decide then whether to put the queue in front of it. Each decision rests
 * on the watched drafts entry: null drafts leave the online repository as it is, and a change of
 * account leads to a new decision.
 */
#include "features/offline_records/application/offline_record_overrides.h"

#include "features/offline_records/application/offline_action_edit_port.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/goals/application/goal_providers.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/offline_records/infrastructure/offline_record_repositories.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_queued_record_check.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/offline_records/presentation/offline_queue_page.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"

namespace verdane {

namespace {

// Takes the drafts by value, so the coroutine's own frame keeps them alive during the lookup even
// if the check that started it has been replaced.
QCoro::Task<bool> isQueuedOfflineRecord(std::shared_ptr<OfflineRecordDrafts> drafts, QString recordId) {
    // Without drafts nothing can be queued, so a guest gets false without a lookup.
    if (!drafts) {
        co_return false;
    }
    auto finding = drafts->ownerOf(std::move(recordId));
    const std::optional<OfflineOperation> owner = co_await std::move(finding);
    co_return owner.has_value();
}

}  // namespace

std::vector<ProviderOverride> offlineRecordOverrides() {
    return {
        // For a signed-in user the record repositories queue what they create and lay the queue over what they read.
        actionRepositoryWrapperProvider.overrideWith([](Ref&) {
            return std::make_shared<ActionRepositoryWrapper>(
                [](Ref& ref,
                   std::shared_ptr<domain::ActionRepository> online) -> std::shared_ptr<domain::ActionRepository> {
                    // Watched through the wrapper's own ref, not the override's, so the dependency
                    // belongs to whoever is building the repository, and that entry is built again
                    // when the drafts change.
                    std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
                    if (!drafts) {
                        // The online repository goes back unwrapped, so a guest's calls do not
                        // pass through any queue code.
                        return online;
                    }
                    // The callback runs long after this build, so it holds the container's
                    // address. The container must outlive the repository.
                    ProviderContainer* container = &ref.container();
                    return std::make_shared<OfflineActionRepository>(std::move(online), std::move(drafts),
                                                                     [container] { invalidatePractice(*container); });
                });
        }),
        commitmentRepositoryWrapperProvider.overrideWith([](Ref&) {
            return std::make_shared<CommitmentRepositoryWrapper>(
                [](Ref& ref, std::shared_ptr<domain::CommitmentRepository> online)
                    -> std::shared_ptr<domain::CommitmentRepository> {
                    std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
                    if (!drafts) {
                        return online;
                    }
                    ProviderContainer* container = &ref.container();
                    // Gets the same practice callback as the action repository; the goal
                    // repository below is built without one.
                    return std::make_shared<OfflineCommitmentRepository>(
                        std::move(online), std::move(drafts), [container] { invalidatePractice(*container); });
                });
        }),
        goalRepositoryWrapperProvider.overrideWith([](Ref&) {
            return std::make_shared<GoalRepositoryWrapper>(
                [](Ref& ref, std::shared_ptr<GoalRepository> online) -> std::shared_ptr<GoalRepository> {
                    std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
                    if (!drafts) {
                        return online;
                    }
                    return std::make_shared<OfflineGoalRepository>(std::move(online), std::move(drafts));
                });
        }),
        verdaneHomeBannerProvider.overrideWith([](Ref&) {
            // A new banner is made for each call and no pointer to it is kept here, so the caller
            // has to take ownership. The page builder below works the same way.
            return std::make_shared<VerdaneHomeBannerBuilder>(
                [](ProviderContainer& container) { return new OfflineQueueBanner(container); });
        }),
        verdaneOfflineQueuePageProvider.overrideWith([](Ref&) {
            return std::make_shared<VerdaneOfflineQueuePageBuilder>(
                [](ProviderContainer& container) { return new OfflineQueuePage(container); });
        }),
        verdaneQueuedRecordCheckProvider.overrideWith([](Ref& ref) {
            // Watched in the override itself, unlike in the wrappers above: the check holds one
            // fixed drafts pointer and is replaced as a whole when the drafts change. The pointer
            // may be null, which isQueuedOfflineRecord answers with false.
            std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
            return std::make_shared<VerdaneQueuedRecordCheck>(
                [drafts](QString recordId) { return isQueuedOfflineRecord(drafts, std::move(recordId)); });
        }),
        actionEditOfflinePortProvider.overrideWith([](Ref& ref) -> std::shared_ptr<ActionEditOfflinePort> {
            std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
            if (!drafts) {
                // A null port means there is no queue to edit in, so users of this provider have
                // to test for it.
                return nullptr;
            }
            return std::make_shared<OfflineActionEditPort>(std::move(drafts));
        }),
    };
}

}  // namespace verdane
