#pragma once
// The personal pages behind the openers the personal widgets are handed.
#include "features/personal/presentation/widgets/personal_page_openers.h"

namespace verdane {

class ProviderContainer;

// The openers of the personal widgets shown over `container`.
PersonalPageOpeners personalPageOpeners(ProviderContainer& container);

}  // namespace verdane
