#pragma once
// The width the update dialogs give their wrapped text, which would
// otherwise make a narrow panel: 400, less in a window too narrow for it
// inside the dialog's insets (40) and padding (24).
#include <QWidget>

#include <algorithm>

namespace verdane {

inline int comfortableDialogWidth(const QWidget* context) {
    const QWidget* window = context ? context->window() : nullptr;
    return window ? std::clamp(window->width() - 2 * 40 - 2 * 24, 0, 400) : 0;
}

}  // namespace verdane
