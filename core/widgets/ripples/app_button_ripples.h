#pragma once
// Ink ripples on the toolkit's standard buttons (push, tool, check and radio
// buttons): each gets a mouse-transparent overlay that paints an AppInkRipple
// clipped to the button's rounded shape, or to the reaction circle around a
// check or radio indicator. A button that owns a ripple of its own paints
// that one and gets no overlay. A button may set the dynamic property
// "inkRadius" when its own style sheet rounds it differently from the theme.
class QAbstractButton;

namespace verdane {

class AppInkRipple;

// Watches the application for standard buttons as they are polished (and
// takes the ones already polished); later calls do nothing.
void installAppButtonRipples();

// The ripple laid over `button`, or null when it has none.
AppInkRipple* appButtonRipple(const QAbstractButton* button);

}  // namespace verdane
