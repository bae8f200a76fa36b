#pragma once
// Remembers how far a list page was scrolled, per signed-in user. Storage
// failures are swallowed: reading then gives nothing, saving does nothing.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class ScrollPositionService {
public:
    explicit ScrollPositionService(std::shared_ptr<StorageService> storage);

    // "scroll_position_user_<id>_<page>" for a signed-in user, else "scroll_position_<page>".
    static QString storageKey(const QString& pageKey, const std::optional<QString>& userId);

    QCoro::Task<std::optional<double>> getScrollPosition(QString pageKey, std::optional<QString> userId = std::nullopt);
    QCoro::Task<> saveScrollPosition(QString pageKey, std::optional<QString> userId, double offset);

private:
    std::shared_ptr<StorageService> storage_;
};

extern const Provider<ScrollPositionService> scrollPositionServiceProvider;

}  // namespace verdane
