#pragma once
// How a job of the check-in editor reaches the editor's one state: it reads
// it, changes it through the editor (so every change is published), and asks
// whether the page has closed. The editor owns its jobs, so a job that still
// lives after a wait may use these.
#include "features/checkins/application/checkin_editor_state.h"

#include <functional>

namespace verdane {

struct CheckinEditorAccess {
    std::function<const CheckinEditorState&()> state;
    std::function<void(const std::function<void(CheckinEditorState&)>&)> update;
    std::function<bool()> closed;
};

}  // namespace verdane
