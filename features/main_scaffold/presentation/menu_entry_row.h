#pragma once
// A row of the drawer and of the hidden-entries sheet: icon, title and an
// optional subtitle, pressed as one button.
#include "core/icons/verdane_icons.h"

#include <QColor>
#include <QPushButton>

#include <functional>

namespace verdane {

QPushButton* menuEntryRow(const QString& title, const QString& subtitle, VerdaneIcon icon, const QColor& iconColor,
                          std::function<void()> tap);

}  // namespace verdane
