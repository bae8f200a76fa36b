#pragma once
// A horizontal slider whose track, clicked away from the handle, selects the
// clicked value at once (Qt's own slider moves one page step towards it).
#include <QSlider>

namespace verdane {

class ClickToValueSlider : public QSlider {
    Q_OBJECT
public:
    explicit ClickToValueSlider(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int valueAt(int x) const;
};

}  // namespace verdane
