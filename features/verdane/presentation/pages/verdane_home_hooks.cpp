#include "features/verdane/presentation/pages/verdane_home_hooks.h"

namespace verdane {

const Provider<VerdaneHomeBannerBuilder> verdaneHomeBannerProvider{
    "verdaneHomeBannerProvider", [](Ref&) { return std::make_shared<VerdaneHomeBannerBuilder>(); }};

const Provider<VerdaneOfflineQueuePageBuilder> verdaneOfflineQueuePageProvider{
    "verdaneOfflineQueuePageProvider", [](Ref&) { return std::make_shared<VerdaneOfflineQueuePageBuilder>(); }};

const Provider<VerdanePracticeEntryOpener> verdanePracticeEntryPageProvider{
    "verdanePracticeEntryPageProvider", [](Ref&) { return std::make_shared<VerdanePracticeEntryOpener>(); }};

const Provider<VerdanePracticeSection> verdanePracticeSectionProvider{
    "verdanePracticeSectionProvider", [](Ref&) { return std::make_shared<VerdanePracticeSection>(); }};

}  // namespace verdane
