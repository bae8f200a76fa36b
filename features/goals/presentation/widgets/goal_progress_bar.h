#pragma once
// A thin linear bar: the filled share in a colour over the neutral track.
#include <QColor>
#include <QWidget>

namespace verdane {

class GoalProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit GoalProgressBar(QWidget* parent = nullptr);
    void setValue(double value, QColor color);
    double value() const { return value_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    QColor color_;
};

}  // namespace verdane
