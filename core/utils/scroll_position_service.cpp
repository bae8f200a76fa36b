/*
 * Keeps scroll offsets as doubles in the storage service, with reads and writes meeting at the
 * same entry because both build its key through storageKey().
 */
#include "core/utils/scroll_position_service.h"

#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"

namespace verdane {

ScrollPositionService::ScrollPositionService(std::shared_ptr<StorageService> storage) : storage_(std::move(storage)) {}

QString ScrollPositionService::storageKey(const QString& pageKey, const std::optional<QString>& userId) {
    // Page "goals" gives "scroll_position_user_42_goals" for user "42" and "scroll_position_goals"
    // for "guest" or no id. An empty id counts as a user here; PageScrollMemory filters it out
    // beforehand.
    if (userId && *userId != QLatin1String("guest")) {
        return QStringLiteral("scroll_position_user_") + *userId + QLatin1Char('_') + pageKey;
    }
    return QStringLiteral("scroll_position_") + pageKey;
}

QCoro::Task<std::optional<double>> ScrollPositionService::getScrollPosition(QString pageKey,
                                                                            std::optional<QString> userId) {
    try {
        auto reading = storage_->get<double>(storageKey(pageKey, userId));
        // The await has to stay inside the try block, so that a failure arriving after the
        // suspension is caught too.
        co_return co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> ScrollPositionService::saveScrollPosition(QString pageKey, std::optional<QString> userId, double offset) {
    try {
        auto writing = storage_->set(storageKey(pageKey, userId), offset);
        co_await std::move(writing);
    } catch (...) {
    }
}

const Provider<ScrollPositionService> scrollPositionServiceProvider{
    "scrollPositionServiceProvider",
    [](Ref& ref) { return std::make_shared<ScrollPositionService>(ref.read(storageServiceProvider)); }};

}  // namespace verdane
