#pragma once
// A decoded image fitted into the view that the user can zoom and pan: the
// mouse wheel or + / - zoom (about the pointer for the wheel), 0 resets,
// arrow keys and dragging pan. A click without dragging runs the tap action.
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    ZoomableImageView(QImage image, double minimumScale, double maximumScale, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    // The image's rectangle in the view at the current zoom and pan.
    QRectF imageRect() const;
    void zoomBy(double factor, std::optional<QPointF> about = std::nullopt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF fittedRect() const;
    void clampOffset();

    QImage image_;
    double minimum_, maximum_;
    std::function<void()> onTap_;
    double scale_ = 1.0;
    QPointF offset_;
    QPointF pressAt_;
    QPointF offsetAtPress_;
    bool dragging_ = false;
    bool pressed_ = false;
};

}  // namespace verdane
