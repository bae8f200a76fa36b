/*
 * Defines the provider with a null cache as its default value, so readers must check for null.
 */
#include "core/widgets/paged_list_read_cache.h"

#include "core/network/page_read_cache.h"

namespace verdane {

const Provider<PageReadCache> pageReadCacheProvider{"pageReadCacheProvider",
                                                    [](Ref&) { return std::shared_ptr<PageReadCache>(); }};

}  // namespace verdane
