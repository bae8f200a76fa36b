/*
 * Builds each messages page in a factory handed to pushAppPage and awaits the push. The compose
 * opener alone turns the value its page was closed with into a thread id; the other pushes ignore
 * it. The factories hold the container by reference, so it must outlive them.
 */
#include "features/messages/presentation/pages/message_pages.h"

#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/messages/presentation/pages/analysis_result_view.h"
#include "features/messages/presentation/pages/message_thread_page.h"
#include "features/messages/presentation/pages/notifications_page.h"

namespace verdane {

QCoro::Task<std::optional<QString>> openComposePage(QWidget* context, ProviderContainer& container,
                                                     MessageComposeOptions options) {
    auto pushing = pushAppPage(context, [&container, options]() -> QWidget* {
        auto* page = new MessageComposePage(container, options);
        // Sending closes the page with the thread id as its result, which arrives below as a
        // QVariant.
        QObject::connect(page, &MessageComposePage::sent, page, [page](QString threadId) { closeAppDialog(page, threadId); });
        return page;
    });
    const std::optional<QVariant> value = co_await std::move(pushing);
    // A page closed with no value, or with one that cannot become a string, gives nullopt.
    if (value && value->canConvert<QString>()) {
        co_return value->toString();
    }
    co_return std::nullopt;
}

QCoro::Task<> openThreadPage(QWidget* context, ProviderContainer& container, QString threadId) {
    auto pushing = pushAppPage(context, [&container, threadId]() -> QWidget* { return new MessageThreadPage(container, threadId); });
    co_await std::move(pushing);
}

QCoro::Task<> openNotificationsPage(QWidget* context, ProviderContainer& container) {
    auto pushing = pushAppPage(context, [&container]() -> QWidget* { return new NotificationsPage(container); });
    co_await std::move(pushing);
}

std::function<QCoro::Task<>(QWidget* from)> notificationsPageOpener(ProviderContainer& container) {
    // Captures a pointer, so the returned function must not be called once the container is gone.
    return [container = &container](QWidget* from) { return openNotificationsPage(from, *container); };
}

QCoro::Task<> openNotificationTarget(QWidget* context, ProviderContainer& container, QString targetType,
                                     QString targetId) {
    auto pushing = pushAppPage(context, [&container, targetType, targetId]() -> QWidget* {
        if (targetType == QLatin1String("AI_INVOCATION")) {
            return new AnalysisResultView(container, targetId);
        }
        // Every type other than AI_INVOCATION, even an empty one, goes to the page function read
        // from this provider.
        const std::shared_ptr<NotificationTargetPage> page = container.read(notificationTargetPageProvider);
        return (*page)(container, targetType, targetId);
    });
    co_await std::move(pushing);
}

}  // namespace verdane
