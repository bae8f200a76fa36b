/*
 * Connects the message and notification pages to the places in the app that open them. Other
 * features declare providers for a page, a button or an opener, and messagesWiring overrides these
 * with builders from here, so those features need not know the concrete widgets. Support reports
 * and opened pushes have small flows of their own: one runs the composer and then the thread, the
 * other picks a page by target type. The unread count is reloaded by the same function from the
 * push hook and from the change feed.
 */
#include "features/messages/messages_wiring.h"

#include "core/di/container_wiring.h"
#include "core/widgets/diagnostics/diagnostic_support_opener.h"
#include "core/localization/app_inline_text.h"
#include "core/network/session/signed_in_user.h"
#include "core/theme/app_scope.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/presentation/pages/analysis_result_view.h"
#include "features/messages/presentation/pages/business_email_page.h"
#include "features/messages/presentation/pages/message_pages.h"
#include "features/messages/presentation/widgets/notification_inbox_button.h"
#include "features/personal/presentation/pages/seed_partners_page.h"
#include "features/personal/presentation/pages/user_memory_page.h"
#include "features/profile/presentation/profile_page_hooks.h"
#include "features/push/presentation/push_target_pages.h"
#include "features/settings/application/settings_hooks.h"

#include <QPointer>

namespace verdane {
namespace {

// The report goes into a composer of its own draft; once sent, the thread
// opens when the same user is still signed in.
QCoro::Task<> composeSupportReport(QWidget* context, SupportDiagnostic diagnostic, QString userId) {
    // The composer may stay open for long, and the widget can be destroyed meanwhile. The QPointer
    // then turns null, which a plain pointer would not show.
    QPointer<QWidget> guard(context);
    ProviderContainer* container = appProviderContainerOf(context);
    if (!container) {
        co_return;
    }
    // With a reference code "A1" the English subject reads "App problem report · A1"; without one
    // it is the bare title.
    QString subject = appInlineText(context, "应用问题报告", "應用問題回報", "App problem report");
    if (diagnostic.referenceCode()) {
        subject += QStringLiteral(" · ") + *diagnostic.referenceCode();
    }
    // The user id taken at the start goes along with the diagnostic, and is compared again after
    // the wait.
    auto composing = openComposePage(context, *container,
                                     {.initialSubject = subject,
                                      .draftId = diagnostic.draftId(),
                                      .diagnostic = diagnostic,
                                      .diagnosticUserId = userId});
    const std::optional<QString> threadId = co_await std::move(composing);
    // The guard is tested first, so neither the widget nor the container is used once the widget
    // is gone. No thread id, or an empty one, leaves nothing to open.
    if (!guard || !threadId || threadId->isEmpty()) {
        co_return;
    }
    // Another user may have signed in while the composer was open, and the thread belongs to the
    // one who sent the report.
    if (container->read(signedInUserProvider)->userId() != userId) {
        co_return;
    }
    auto opening = openThreadPage(guard, *container, *threadId);
    co_await std::move(opening);
}


// An opened push leads to its thread, the target of its notification, or the inbox.
PushTargetPages pushTargetPages() {
    // These callbacks return nothing, so each starts its coroutine and drops the task. A QCoro
    // task begins at once and runs on after its handle is destroyed; Q_UNUSED only silences the
    // compiler.
    return {
        .target =
            [](QWidget* context, ProviderContainer& container, QString targetType, QString targetId) {
                // For this type targetId is itself the thread id, so the thread opens directly.
                // Other types are passed on unchanged to openNotificationTarget.
                if (targetType == QStringLiteral("MESSAGE_THREAD")) {
                    auto opening = openThreadPage(context, container, targetId);
                    Q_UNUSED(opening);
                    return;
                }
                auto opening = openNotificationTarget(context, container, targetType, targetId);
                Q_UNUSED(opening);
            },
        .inbox =
            [](QWidget* context, ProviderContainer& container) {
                auto opening = openNotificationsPage(context, container);
                Q_UNUSED(opening);
            },
        .unreadChanged =
            [](ProviderContainer& container) {
                auto reading = reloadNotificationUnread(container);
                Q_UNUSED(reading);
            },
    };
}

// Supplies the two personal pages and the inbox button. The builders create a new widget on each
// call and give it no parent, so whoever calls one has to place or own the result.
void profilePageWiring(ContainerWiring& wiring) {
    wiring.addOverride(seedPartnersPageProvider.overrideWithValue(std::make_shared<PersonalPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new SeedPartnersPage(container, false); })));
    wiring.addOverride(userMemoryPageProvider.overrideWithValue(std::make_shared<PersonalPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new UserMemoryPage(container); })));
    wiring.addOverride(notificationInboxButtonProvider.overrideWithValue(
        std::make_shared<InboxButtonBuilder>([](ProviderContainer& container, bool hideWhileNothingUnread) -> QWidget* {
            // The flag is turned round: NotificationInboxButton takes the opposite of
            // hideWhileNothingUnread, so a caller passing true hands false to the button.
            return new NotificationInboxButton(container, !hideWhileNothingUnread, notificationsPageOpener(container));
        })));
}

}  // namespace

// The single entry point for this feature's wiring; everything is registered on the `wiring`
// passed in, and the builders run later with the container they are given.
void messagesWiring(ContainerWiring& wiring) {
    profilePageWiring(wiring);
    wiring.addOverride(pushTargetPagesProvider.overrideWithValue(std::make_shared<PushTargetPages>(pushTargetPages())));
    // false here matches hideWhileNothingUnread being true in the profile wiring above. This
    // button also gets the bar as its parent, which the profile builder does not do.
    addMainAppBarAction(wiring, QStringLiteral("notificationInbox"),
                        {.order = 20, .build = [](ProviderContainer& container, QWidget* bar) -> QWidget* {
                             return new NotificationInboxButton(container, false, notificationsPageOpener(container),
                                                                bar);
                         }});
    // The coroutine itself serves as the opener, so its signature has to fit
    // DiagnosticSupportOpener.
    wiring.addOverride(diagnosticSupportOpenerProvider.overrideWithValue(
        std::make_shared<DiagnosticSupportOpener>(composeSupportReport)));
    wiring.addOverride(businessEmailPageProvider.overrideWithValue(std::make_shared<SettingsPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new BusinessEmailPage(container); })));
    wiring.addOverride(analysisPreferencePageProvider.overrideWithValue(std::make_shared<SettingsPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new AnalysisPreferencePage(container); })));
    // Reloads the count when the notifications domain is refreshed, with the function that the
    // push hook's unreadChanged also calls.
    addSyncRefresh(wiring, QStringLiteral("unread count"), syncDomain::notifications, reloadNotificationUnread);
}

}  // namespace verdane
