#include "features/offline_records/application/offline_record_overrides.h"

#include "features/offline_records/application/offline_action_edit_port.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/offline_records/presentation/offline_queue_page.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"

namespace verdane {

namespace {

QCoro::Task<bool> isQueuedOfflineRecord(std::shared_ptr<OfflineRecordDrafts> drafts, QString recordId) {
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
        verdaneHomeBannerProvider.overrideWith([](Ref&) {
            return std::make_shared<VerdaneHomeBannerBuilder>(
                [](ProviderContainer& container) { return new OfflineQueueBanner(container); });
        }),
        verdaneOfflineQueuePageProvider.overrideWith([](Ref&) {
            return std::make_shared<VerdaneOfflineQueuePageBuilder>(
                [](ProviderContainer& container) { return new OfflineQueuePage(container); });
        }),
        verdaneQueuedRecordCheckProvider.overrideWith([](Ref& ref) {
            std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
            return std::make_shared<VerdaneQueuedRecordCheck>(
                [drafts](QString recordId) { return isQueuedOfflineRecord(drafts, std::move(recordId)); });
        }),
        actionEditOfflinePortProvider.overrideWith([](Ref& ref) -> std::shared_ptr<ActionEditOfflinePort> {
            std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
            if (!drafts) {
                return nullptr;
            }
            return std::make_shared<OfflineActionEditPort>(std::move(drafts));
        }),
    };
}

}  // namespace verdane
