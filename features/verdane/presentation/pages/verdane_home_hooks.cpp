#include "features/verdane/presentation/pages/verdane_home_hooks.h"

namespace verdane {
namespace {

QCoro::Task<bool> homeHooksNothingQueued(QString) { co_return false; }

}  // namespace

const Provider<VerdaneHomeBannerBuilder> verdaneHomeBannerProvider{
    "verdaneHomeBannerProvider", [](Ref&) { return std::make_shared<VerdaneHomeBannerBuilder>(); }};

const Provider<VerdaneQueuedRecordCheck> verdaneQueuedRecordCheckProvider{
    "verdaneQueuedRecordCheckProvider",
    [](Ref&) { return std::make_shared<VerdaneQueuedRecordCheck>(homeHooksNothingQueued); }};

const Provider<VerdaneOfflineQueuePageBuilder> verdaneOfflineQueuePageProvider{
    "verdaneOfflineQueuePageProvider", [](Ref&) { return std::make_shared<VerdaneOfflineQueuePageBuilder>(); }};

}  // namespace verdane
