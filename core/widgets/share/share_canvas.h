#pragma once
// The canvas share images and posters are composed on: a fixed light theme,
// the share font and neutral media values, whatever the app's own look is.
#include "core/theme/app_theme.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace verdane {

inline constexpr quint32 shareSeedColor = 0xFF377653u;

class ShareCanvas : public QWidget {
    Q_OBJECT
public:
    // Screen height the content is laid out for when the canvas has no height.
    static constexpr int defaultScreenHeight = 810;

    // `child` gets exactly `width`, and exactly `height` when given (else its
    // own height for that width). The canvas is always a window of its own
    // (hidden, or shown through a preview): the content sees a screen of the
    // canvas size and inherits the canvas's font and palette, which a style
    // sheet above it would stop.
    ShareCanvas(int width, std::optional<int> height, QWidget* child);

    int canvasWidth() const { return width_; }
    std::optional<int> canvasHeight() const { return height_; }
    QWidget* child() const { return child_; }
    QSize sizeHint() const override;

    // The content as an image at `devicePixelRatio` image pixels per logical
    // pixel; transparent where the content paints nothing.
    QImage toImage(double devicePixelRatio);

    // The fixed theme: the tonal-spot light scheme of shareSeedColor.
    static std::shared_ptr<const AppTheme> theme();
    // The default text style: the medium body style in the share font.
    static QFont textFont();
    static QColor textColor() { return QColor(0, 0, 0); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    int contentHeight() const;

    int width_;
    std::optional<int> height_;
    QWidget* child_ = nullptr;
};

}  // namespace verdane
