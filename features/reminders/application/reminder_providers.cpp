/*
 * Sets up the clock, the reminder service and the reminder controller as container entries. The
 * service and the controller are given the clock of the same entry, so replacing that entry
 * changes the time for both. What depends on the account or the language reaches the controller as
 * functions that ask the container at each call; preferences, service and clock are fetched once,
 * when the controller is built.
 */
#include "features/reminders/application/reminder_providers.h"

#include "core/file/features_channel.h"
#include "core/localization/locale_providers.h"
#include "core/platform/local_notifications.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/practice/application/practice_providers.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/infrastructure/practice_reminder_service.h"

#include <QDateTime>

namespace verdane {
namespace {

// Checks support before the lookup and puts English in place of an unsupported locale.
AppLocalizations reminderLocalizations(const AppLocale& locale) {
    return lookupAppLocalizations(AppLocalizations::isSupported(locale) ? locale
                                                                        : AppLocale{.languageCode = QStringLiteral("en")});
}

}  // namespace

const Provider<ReminderClock> reminderClockProvider{
    "reminderClockProvider",
    [](Ref&) { return std::make_shared<ReminderClock>([] { return QDateTime::currentMSecsSinceEpoch(); }); }};

const Provider<PracticeReminderService> reminderServiceProvider{"reminderServiceProvider", [](Ref& ref) {
    return std::make_shared<PracticeReminderService>(ref.read(localNotificationsProvider),
                                                     ref.read(platformMessengerProvider), *ref.read(reminderClockProvider));
}};

const Provider<ReminderController> reminderControllerProvider{"reminderControllerProvider", [](Ref& ref) {
    // The functions below keep this plain pointer, so they may be called only while the container
    // lives.
    ProviderContainer* container = &ref.container();
    auto controller = std::make_shared<ReminderController>(ReminderControllerServices{
        .currentUserId = [container] { return *container->read(currentUserIdProvider); },
        .restored = [container] { return container->read(authControllerProvider)->restored(); },
        .preferences = ref.read(sharedPreferencesProvider),
        .documents = [container] { return container->read(accountDocumentStoreProvider); },
        .queue = [container] { return container->read(offlineRecordQueueProvider); },
        .repository = [container] { return container->read(practiceRepositoryProvider); },
        .localizations = [container] { return reminderLocalizations(container->read(localeProvider)->state()); },
        .service = ref.read(reminderServiceProvider),
        .clock = *ref.read(reminderClockProvider),
    });
    // The callback holds the controller weakly: it does not extend its life and does nothing once
    // the controller is gone.
    ref.onDispose([weak = std::weak_ptr<ReminderController>(controller)] {
        if (const auto alive = weak.lock()) {
            alive->dispose();
        }
    });
    return controller;
}};

}  // namespace verdane
