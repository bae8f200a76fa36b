/*
 * Supplies the default page openers and the default unread refresh that the reminder coordinator
 * reads from the container. Both openers look up their page through the practice and settings
 * hooks when called, then push it through one shared helper.
 */
#include "features/reminders/presentation/reminder_pages.h"

#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/settings/application/settings_hooks.h"

namespace verdane {
namespace {

// Starts the push and drops its result, so the openers return without waiting for the page to
// close.
void openReminderPage(QWidget* context, QWidget* page) {
    auto opening = pushAppPage(context, page);
    Q_UNUSED(opening);
}

}  // namespace

const Provider<ReminderPages> reminderPagesProvider{"reminderPagesProvider", [](Ref&) {
    return std::make_shared<ReminderPages>(ReminderPages{
        .calendar =
            [](QWidget* context, ProviderContainer& container) {
                const SettingsPageBuilder& calendar = *container.read(practiceCalendarPageProvider);
                openReminderPage(context, calendar ? calendar(container) : new AppPlaceholderPage(true));
            },
        .practiceHome =
            [](QWidget* context, ProviderContainer& container, PracticeType type) {
                openReminderPage(context, container.read(practicePageLinksProvider)->hub(container, type, false));
            },
    });
}};

// The default is a callable that does nothing, not an empty function: the coordinator calls it
// unchecked, and an empty std::function would throw.
const Provider<ReminderUnreadRefresh> reminderUnreadRefreshProvider{"reminderUnreadRefreshProvider", [](Ref&) {
    return std::make_shared<ReminderUnreadRefresh>([](ProviderContainer&) {});
}};

}  // namespace verdane
