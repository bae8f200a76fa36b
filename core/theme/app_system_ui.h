#pragma once
// The system bars a subtree wants while it is shown. The desktop has no
// system bars to set, so a region only records what it asks for.
#include "core/theme/app_theme.h"

#include <QWidget>

#include <optional>

namespace verdane {

// Shows its child in place, unchanged in layout.
class AppSystemUiRegion : public QWidget {
    Q_OBJECT
public:
    AppSystemUiRegion(std::optional<AppBrightness> brightness, std::optional<QColor> color, QWidget* child,
                      QWidget* parent = nullptr);
    std::optional<AppBrightness> brightness() const { return brightness_; }
    std::optional<QColor> color() const { return color_; }

private:
    std::optional<AppBrightness> brightness_;
    std::optional<QColor> color_;
};

}  // namespace verdane
