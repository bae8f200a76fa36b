#pragma once
// The pages an opened push leads to, which belong to features above this
// one: a message thread, an analysis result, a course summary and the
// notification inbox, and the refresh of the inbox's unread count. By default
// the app's placeholder page opens and nothing is refreshed; the features
// that own those pages override this.
#include "core/di/provider.h"

#include <QString>

#include <functional>

class QWidget;

namespace verdane {

struct PushTargetPages {
    // Pushes the page of a "MESSAGE_THREAD", "AI_INVOCATION" or "COURSE_SUMMARY" target onto the root navigator.
    std::function<void(QWidget* context, ProviderContainer& container, QString targetType, QString targetId)> target;
    std::function<void(QWidget* context, ProviderContainer& container)> inbox;
    // Makes the inbox's unread count be read again.
    std::function<void(ProviderContainer& container)> unreadChanged;
};

extern const Provider<PushTargetPages> pushTargetPagesProvider;

}  // namespace verdane
