#pragma once
// The content area of the expanded layout: on every change of path it fades
// in and slides from 1.8 % of its width to the right to rest over 200 ms
// (ease-out cubic), at once while motion is reduced.
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace verdane {

class ExpandedRouteEntrance : public QWidget {
    Q_OBJECT
public:
    ExpandedRouteEntrance(QString location, QWidget* child, QWidget* parent = nullptr);

    void setLocation(const QString& location, bool reduceMotion);
    // 0 when the entrance starts, 1 at rest.
    double value() const { return value_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QString location_;
    QWidget* child_ = nullptr;
    QVariantAnimation* controller_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    double value_ = 1;
};

}  // namespace verdane
