#pragma once
// A horizontal slider on which a press selects the value under the pointer at
// once, even when the thumb does not move, and a drag goes on from there.
// A plain QSlider pages one step toward a press on its track instead.
#include <QSlider>

namespace verdane {

class TavixTrackSlider : public QSlider {
    Q_OBJECT
public:
    explicit TavixTrackSlider(QWidget* parent = nullptr);
    // The value whose thumb position is nearest to `point`.
    int valueAt(QPoint point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool tracking_ = false;
};

}  // namespace verdane
