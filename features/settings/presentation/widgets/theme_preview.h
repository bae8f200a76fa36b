#pragma once
// A 72 by 54 miniature of a theme preset: a side strip, an accent bar and a
// content card for the classic presets; two coloured circles behind a frosted
// side strip with three dots and a bottom bar for the frosted-glass ones.
#include "core/theme/app_theme.h"

#include <QWidget>

namespace verdane {

class ThemePreview : public QWidget {
    Q_OBJECT
public:
    explicit ThemePreview(AppThemePreset preset, QWidget* parent = nullptr);
    AppThemePreset preset() const { return preset_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintClassic(QPainter& p) const;
    void paintLiquid(QPainter& p) const;

    AppThemePreset preset_;
    std::shared_ptr<const AppTheme> theme_;
};

}  // namespace verdane
