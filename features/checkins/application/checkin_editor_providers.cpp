/*
 * Builds the check-in controllers from what the container holds. Each make function reads its
 * services once and hands them to a new object, so the controller works with the instances that
 * were current when it was made. Two hooks, the submission refresh and the record reload, go back
 * to the container later to invalidate reads. They hold a plain pointer to it together with its
 * liveness token, and test the token before they touch the pointer.
 */
#include "features/checkins/application/checkin_editor_providers.h"

#include "core/utils/one_shot_timers.h"
#include "features/checkins/application/checkin_editor_controller.h"
#include "features/checkins/application/checkin_record_controller.h"
#include "features/checkins/application/checkin_session_providers.h"
#include "features/checkins/application/checkin_session_read.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "features/tavix/application/tavix_providers.h"

namespace verdane {

const Provider<OneShotTimers> checkinTimersProvider{"checkinTimersProvider",
                                                    [](Ref&) { return systemOneShotTimers(); }};

const Provider<CheckinSubmissionRefresh> checkinSubmissionRefreshProvider{
    "checkinSubmissionRefreshProvider", [](Ref& ref) {
        // The hook can be copied out and called after the container is gone. The weak token, not
        // the pointer, tells whether the container can still be used.
        ProviderContainer* container = &ref.container();
        const Liveness& alive = container->liveness();
        std::weak_ptr<const bool> token = alive.token();
        // Both arguments are ignored: this default drops the reads of every check-in, whichever
        // one was submitted.
        return std::make_shared<CheckinSubmissionRefresh>([container, token](std::optional<qint64>, qint64) {
            if (token.expired()) {
                return;
            }
            container->invalidate(tavixCheckinsProvider);
            // A family has one entry for each key, so invalidateAll is needed to reach them all;
            // the plain providers take a single invalidate.
            tavixCheckinProvider.invalidateAll(*container);
            tavixCheckinRecordsProvider.invalidateAll(*container);
            tavixCheckinTimelineProvider.invalidateAll(*container);
            container->invalidate(tavixCheckinHistoryCategoriesProvider);
        });
    }};

std::shared_ptr<CheckinEditorController> makeCheckinEditorController(ProviderContainer& container, qint64 checkinId) {
    CheckinEditorServices services;
    services.repository = container.read(checkinSessionRepositoryProvider);
    services.draftDocuments = container.read(checkinDocumentsProvider);
    services.formDrafts = container.read(tavixFormDraftsProvider);
    services.legacyRequests = container.read(tavixLegacyCheckinsProvider);
    services.timers = container.read(checkinTimersProvider);
    // The function itself is copied into the services, so a controller keeps the hook it was made
    // with.
    services.refreshSubmissionViews = *container.read(checkinSubmissionRefreshProvider);
    return std::make_shared<CheckinEditorController>(checkinId, std::move(services));
}

std::shared_ptr<CheckinRecordController> makeCheckinRecordController(ProviderContainer& container, QString recordId) {
    CheckinRecordServices services;
    services.gateway = container.read(checkinFeedbackGatewayProvider);
    services.api = container.read(tavixCheckinServiceProvider);
    services.timers = container.read(checkinTimersProvider);
    ProviderContainer* owner = &container;
    std::weak_ptr<const bool> alive = container.liveness().token();
    // recordId is captured by copy, which leaves the hook its own id when the parameter is moved
    // into the controller below.
    services.reload = [owner, alive, recordId](bool timelineToo) {
        if (alive.expired()) {
            return;
        }
        owner->invalidate(tavixCheckinRecordProvider(recordId));
        // Only the timeline entry with key 1 is dropped here, while the submission refresh drops
        // them all.
        if (timelineToo) {
            owner->invalidate(tavixCheckinTimelineProvider(1));
        }
    };
    return std::make_shared<CheckinRecordController>(std::move(recordId), std::move(services));
}

std::shared_ptr<CheckinSessionRead> makeCheckinSessionRead(ProviderContainer& container, QString sessionId) {
    return std::make_shared<CheckinSessionRead>(container.read(checkinSessionRepositoryProvider), std::move(sessionId));
}

}  // namespace verdane
