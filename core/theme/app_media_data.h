#pragma once
// The platform's media values as the views below a widget see them: text
// scaling, bold text and the accessibility switches.
#include <QMetaType>

#include <optional>

class QWidget;

namespace verdane {

struct AppMediaData {
    std::optional<double> textScale;  // absent: the platform leaves it unspecified
    bool boldText = false;
    bool disableAnimations = false;
    bool accessibleNavigation = false;
    bool highContrast = false;

    double effectiveTextScale() const { return textScale.value_or(1.0); }
    bool operator==(const AppMediaData&) const = default;

    // The nearest published value, or nothing when none is.
    static std::optional<AppMediaData> maybeOf(const QWidget* widget);
    static AppMediaData of(const QWidget* widget) { return maybeOf(widget).value_or(AppMediaData{}); }
    // Publishes `data` on `root`; the root's font follows its text scale and
    // bold flag, so every text below draws at that size and weight.
    static void publish(QWidget* root, const AppMediaData& data);
    // The key of the AppScopeChangedEvent sent below `root` on publish.
    static const char* const scopeKey;
};

}  // namespace verdane

Q_DECLARE_METATYPE(verdane::AppMediaData)
