/*
 * Ties one page key to the scroll position service, reducing the user id to "someone" or "nobody"
 * before each read or write.
 */
#include "core/utils/page_scroll_memory.h"

#include "core/utils/scroll_position_service.h"

namespace verdane {

PageScrollMemory::PageScrollMemory(ProviderContainer& container, QString pageKey)
    : positions_(container.read(scrollPositionServiceProvider)), pageKey_(std::move(pageKey)) {}

std::optional<QString> PageScrollMemory::account(std::optional<QString> userId) {
    // Without the empty check, an empty id would get a user key of its own in storageKey().
    if (!userId || userId->isEmpty() || *userId == QLatin1String("guest")) {
        return std::nullopt;
    }
    return userId;
}

QCoro::Task<std::optional<double>> PageScrollMemory::restore(std::optional<QString> userId) {
    // The local copy keeps the service alive while the read is suspended, even if this object is
    // destroyed meanwhile.
    const std::shared_ptr<ScrollPositionService> positions = positions_;
    auto reading = positions->getScrollPosition(pageKey_, account(std::move(userId)));
    co_return co_await std::move(reading);
}

void PageScrollMemory::save(std::optional<QString> userId, double offset) {
    tasks_.start(positions_->saveScrollPosition(pageKey_, account(std::move(userId)), offset));
}

}  // namespace verdane
