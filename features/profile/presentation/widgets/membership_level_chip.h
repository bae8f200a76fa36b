#pragma once
// The membership level's name on its colour: a small rectangle with corner
// radius 4 and a 10-pixel bold label. One colour table serves the chip and
// the profile's membership card.
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace verdane {

// Green Plus, blue Pro, purple Pro+, gold Max; grey Free for every other level.
QColor membershipLevelColor(qint64 level);
// White on the classic light theme; elsewhere white on a dark colour and black on a light one.
QColor membershipLabelColor(const QColor& levelColor, bool classicLight);

class MembershipLevelChip : public QWidget {
    Q_OBJECT
public:
    explicit MembershipLevelChip(qint64 level, QWidget* parent = nullptr);
    void setLevel(qint64 level);
    qint64 level() const { return level_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    qint64 level_;
    QLabel* label_ = nullptr;
};

}  // namespace verdane
