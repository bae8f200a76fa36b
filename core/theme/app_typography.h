#pragma once
// The Material type scale in logical pixels. Text drawn in one of its styles
// follows the text size and bold-text values of the media data above it.
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace verdane {

enum class AppTextStyle {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

struct AppTextStyleMetrics {
    double size;        // logical pixels at text scale 1
    double lineHeight;  // logical pixels at text scale 1
    int weight;         // QFont::Weight value
};

AppTextStyleMetrics appTextStyleMetrics(AppTextStyle style);

// A size, weight or font family that differs from the style's own.
struct AppTextStyleChange {
    std::optional<double> size = std::nullopt;
    std::optional<int> weight = std::nullopt;
    std::optional<QString> family = std::nullopt;
};

// The font of `style` as the media data above `context` scales and weights it.
QFont appTextFont(const QWidget* context, AppTextStyle style, AppTextStyleChange change = {});

// Gives `widget` the font of `style` and keeps it in step when the widget is
// moved under another parent or the media data above it changes.
void setAppTextStyle(QWidget* widget, AppTextStyle style, AppTextStyleChange change = {});

}  // namespace verdane
