#pragma once
// The service's own message as a failure shows it: a message of any length
// from the service would otherwise fill snack bars and error views whole.
#include <QString>

namespace verdane {

// The most UTF-16 units of the service's text that are shown.
inline constexpr qsizetype kShownServiceMessageLength = 300;

// The text unchanged up to kShownServiceMessageLength units; a longer one
// cut there (never inside a surrogate pair) and ended with "…".
QString shownServiceMessage(const QString& message);

}  // namespace verdane
