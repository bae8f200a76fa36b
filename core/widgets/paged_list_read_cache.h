#pragma once
// The page read cache of the signed-in account, as the paged lists read it.
// Nothing here knows the current account yet: the entry is none (every page
// is read live) until the sign-in layer gives it as a start value.
#include "core/di/provider.h"

namespace verdane {

class PageReadCache;

extern const Provider<PageReadCache> pageReadCacheProvider;

}  // namespace verdane
