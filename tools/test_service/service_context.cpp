/*
 * Empties the stores first, then interrupts the answers still waiting.
 */
#include "service_context.h"

namespace verdane::test_service {

void ServiceContext::reset() {
    scripts.clear();
    state.clear();
    log.clear();
    interruption.interruptAll();
}

}  // namespace verdane::test_service
