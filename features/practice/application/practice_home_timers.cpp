/*
 * Supplies the practice home's timers from the system unless a container overrides the provider.
 */
#include "features/practice/application/practice_home_timers.h"

namespace verdane {

const Provider<OneShotTimers> practiceHomeTimersProvider{"practiceHomeTimersProvider",
                                                         [](Ref&) { return systemOneShotTimers(); }};

}  // namespace verdane
