/*
 * Supplies the default check, a coroutine that answers false for any id, so callers can await it
 * without testing for an empty function.
 */
#include "features/verdane/application/verdane_queued_record_check.h"

namespace verdane {
namespace {

QCoro::Task<bool> verdaneNothingQueued(QString) { co_return false; }

}  // namespace

const Provider<VerdaneQueuedRecordCheck> verdaneQueuedRecordCheckProvider{
    "verdaneQueuedRecordCheckProvider",
    [](Ref&) { return std::make_shared<VerdaneQueuedRecordCheck>(verdaneNothingQueued); }};

}  // namespace verdane
