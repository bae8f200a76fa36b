#pragma once
// Opening the messages pages over the current one; each task completes when
// its page has been closed. A pushed notification opens its thread or the
// inbox through these.
#include "features/messages/presentation/pages/message_compose_page.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

class ProviderContainer;

// The full composer; the new or replied thread's id when it was sent.
QCoro::Task<std::optional<QString>> openComposePage(QWidget* context, ProviderContainer& container,
                                                     MessageComposeOptions options);
QCoro::Task<> openThreadPage(QWidget* context, ProviderContainer& container, QString threadId);
QCoro::Task<> openNotificationsPage(QWidget* context, ProviderContainer& container);
// The inbox button's opener: the notifications page over `container`.
std::function<QCoro::Task<>(QWidget* from)> notificationsPageOpener(ProviderContainer& container);
// The page of an opened notification's target: the analysis result, or a course-result page.
QCoro::Task<> openNotificationTarget(QWidget* context, ProviderContainer& container, QString targetType,
                                     QString targetId);

}  // namespace verdane
