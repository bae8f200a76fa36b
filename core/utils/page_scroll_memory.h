#pragma once
// How far one list page was scrolled, per signed-in user: read when the page
// shows, written as it goes. Nobody signed in ("guest" or no id) shares one
// position. Storage failures are swallowed, as the scroll position service does.
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class ProviderContainer;
class ScrollPositionService;

class PageScrollMemory {
public:
    PageScrollMemory(ProviderContainer& container, QString pageKey);

    QCoro::Task<std::optional<double>> restore(std::optional<QString> userId);
    // Fire and forget: the write ends on its own after the page has gone.
    void save(std::optional<QString> userId, double offset);

private:
    static std::optional<QString> account(std::optional<QString> userId);

    std::shared_ptr<ScrollPositionService> positions_;
    QString pageKey_;
    OwnedTasks tasks_;
};

}  // namespace verdane
