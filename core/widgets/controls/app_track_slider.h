#pragma once
// A horizontal slider on which a press selects the value under the pointer at
// once, even when the thumb does not move, and a drag goes on from there.
// A plain QSlider pages one step toward a press on its track instead.
#include <QSlider>

namespace verdane {

class AppTrackSlider : public QSlider {
    Q_OBJECT
public:
    explicit AppTrackSlider(QWidget* parent = nullptr);
    // The value whose thumb position is nearest to `point`.
    int valueAt(QPoint point) const;
    // From a press to its release: the value follows the pointer. The press
    // moves the value before sliderPressed, so listeners that act on changes
    // from keys at once can tell those apart from the pointer's.
    bool held() const { return held_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool held_ = false;
};

}  // namespace verdane
