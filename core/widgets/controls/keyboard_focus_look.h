#pragma once
// Whether a control draws its focus frame: only where the keyboard put the
// focus (Tab, a shortcut, a key pressed on it). Focus from a click, or what
// the window hands out on its own at start, shows no frame; focus coming back
// to the window keeps the look it had.
#include <QFocusEvent>

namespace verdane {

class KeyboardFocusLook {
public:
    // From the control's focusInEvent.
    void focusIn(const QFocusEvent& event) {
        switch (event.reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            keyboard_ = true;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            keyboard_ = false;
        }
    }
    // From the control's keyPressEvent; true when the frame now shows where it did not.
    bool keyPressed() {
        const bool changed = !keyboard_;
        keyboard_ = true;
        return changed;
    }
    bool showsFrame(bool hasFocus) const { return hasFocus && keyboard_; }

private:
    bool keyboard_ = false;
};

}  // namespace verdane
