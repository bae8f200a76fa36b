/*
 * Binds the page constructors to a container, so that widgets can open the pages through plain
 * functions.
 */
#include "features/personal/presentation/pages/personal_page_openers.h"

#include "features/personal/presentation/pages/seed_partners_page.h"
#include "features/personal/presentation/pages/shared_seed_action_page.h"

namespace verdane {

// The openers keep a pointer to the container, which must outlive them. Each call makes a new page
// without a parent, so the caller has to take ownership.
PersonalPageOpeners personalPageOpeners(ProviderContainer& container) {
    PersonalPageOpeners openers;
    openers.partnersPage = [container = &container](bool choosing) -> QWidget* {
        return new SeedPartnersPage(*container, choosing);
    };
    openers.sharedActionPage = [container = &container](QString actionId) -> QWidget* {
        return new SharedSeedActionPage(*container, std::move(actionId));
    };
    return openers;
}

const Provider<PersonalPageOpeners> seedPartnerPickerOpenersProvider{
    "seedPartnerPickerOpenersProvider",
    [](Ref& ref) { return std::make_shared<PersonalPageOpeners>(personalPageOpeners(ref.container())); }};

}  // namespace verdane
