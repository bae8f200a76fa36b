#pragma once
// Keeps purely decorative views out of what assistive technology reads: the
// view still shows and takes input, but reports itself as invisible.
class QWidget;

namespace verdane {

void setAppAccessibilityHidden(QWidget* widget);
bool isAppAccessibilityHidden(const QWidget* widget);

}  // namespace verdane
