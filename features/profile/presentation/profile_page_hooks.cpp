/*
 * Supplies the default values of the profile page's hooks, used until a feature's wiring overrides
 * them. Both personal pages start out as a placeholder, and the inbox button as a builder that
 * yields null.
 */
#include "features/profile/presentation/profile_page_hooks.h"

#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {
namespace {

std::shared_ptr<PersonalPageBuilder> placeholderPersonalPage() {
    return std::make_shared<PersonalPageBuilder>([](ProviderContainer&) { return new AppPlaceholderPage(true); });
}

}  // namespace

const Provider<PersonalPageBuilder> seedPartnersPageProvider{"seedPartnersPageProvider",
                                                             [](Ref&) { return placeholderPersonalPage(); }};

const Provider<PersonalPageBuilder> userMemoryPageProvider{"userMemoryPageProvider",
                                                           [](Ref&) { return placeholderPersonalPage(); }};

// The default is a real builder that returns null, not an empty function, so
// notificationInboxButton can call it without a check. Its callers must expect a null widget.
const Provider<InboxButtonBuilder> notificationInboxButtonProvider{
    "notificationInboxButtonProvider",
    [](Ref&) { return std::make_shared<InboxButtonBuilder>([](ProviderContainer&, bool) { return nullptr; }); }};

QWidget* notificationInboxButton(ProviderContainer& container, bool hideWhileNothingUnread) {
    return (*container.read(notificationInboxButtonProvider))(container, hideWhileNothingUnread);
}

}  // namespace verdane
