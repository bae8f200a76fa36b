#pragma once
// A metric's value on one line: in a box as high as the style's line plus 4,
// so that the four values line up, and drawn smaller when it is wider than the
// box (never larger, never wrapped or cut).
#include <QLabel>

namespace verdane {

class ProfilePointValue : public QLabel {
    Q_OBJECT
public:
    explicit ProfilePointValue(const QString& text, QWidget* parent = nullptr);
    // The font the text is drawn in at the current width.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
};

// The box that holds the value ("profile-point-value-slot-" + label).
QWidget* profilePointValueSlot(const QString& label, const QString& value);

}  // namespace verdane
