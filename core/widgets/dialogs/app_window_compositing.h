#pragma once
// Whether a translucent window is blended with what lies below it. Every
// platform but X11 blends; an X11 screen does only while a compositing
// manager runs (it owns the selection "_NET_WM_CM_S" + the screen number).
// Without one, the translucent parts of a window show black, so the modal
// layers paint an opaque copy of their window under the scrim instead.
#include <optional>

class QWidget;

namespace verdane {

bool appWindowsBlend();

// A popup window whose panel leaves parts of it clear (rounded corners, room
// for a shadow): where windows do not blend, it paints a copy of `window`
// below it there instead. Call once the popup is placed, before it is shown.
void appBackPopupWithWindow(QWidget* popup, QWidget* window);

// Fixes the answer for tests; nullopt asks the platform again.
void setAppWindowsBlendForTesting(std::optional<bool> blend);

}  // namespace verdane
