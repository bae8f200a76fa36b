#pragma once
// The inbox button of the section app bars. The messages feature, which sits
// above the scaffold, fills it in; by default the bars have none.
#include "core/di/provider.h"

#include <functional>

class QWidget;

namespace verdane {

using SectionInboxButton = std::function<QWidget*(ProviderContainer&)>;
extern const Provider<SectionInboxButton> sectionInboxButtonProvider;

}  // namespace verdane
