/*
 * Supplies the default builders of the page links, which ignore their arguments and return a
 * placeholder page, and the provider that makes the table holding them.
 */
#include "features/practice/presentation/pages/practice_page_links.h"

#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {

QWidget* PracticePageLinks::placeholderHub(ProviderContainer&, PracticeType, bool) {
    return new AppPlaceholderPage(true);
}

QWidget* PracticePageLinks::placeholderAchievements(ProviderContainer&, PracticeType, QString) {
    return new AppPlaceholderPage(true);
}

QWidget* PracticePageLinks::placeholderConfigurationEditor(ProviderContainer&, PracticeConfigurationEditorOpening) {
    return new AppPlaceholderPage(true);
}

QWidget* PracticePageLinks::placeholderReminderSettings(ProviderContainer&) { return new AppPlaceholderPage(true); }

// The factory changes no entry, so a link nobody has registered still opens a page.
const Provider<PracticePageLinks> practicePageLinksProvider{
    "practicePageLinksProvider", [](Ref&) { return std::make_shared<PracticePageLinks>(); }};

}  // namespace verdane
