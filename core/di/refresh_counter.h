#pragma once
// A number that goes up by one at every change it stands for: lists that
// watch it reload their head when it moves.
#include "core/di/state_notifier.h"

namespace verdane {

class RefreshCounter : public StateNotifier<int> {
public:
    RefreshCounter() : StateNotifier<int>(0) {}
    void bump() { setState(state() + 1); }
};

}  // namespace verdane
