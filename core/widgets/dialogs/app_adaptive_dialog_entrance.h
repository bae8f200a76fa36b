#pragma once
// Transitions of dialog routes: a scale-and-fade paint effect and the glass
// entrance for dialogs shown without the anchored route's own transition.
#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

namespace verdane {

class AppDialogRoute;

// Paints its widget scaled about a point (widget coordinates), translated
// and faded. At scale 1, no offset and opacity 1 it paints the widget as is.
class AppScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit AppScaleFadeEffect(QObject* parent = nullptr);
    void setFrame(double scale, QPointF origin, double opacity, QPointF offset = {});
    double scale() const { return scale_; }
    double opacity() const { return opacity_; }
    QPointF origin() const { return origin_; }

protected:
    void draw(QPainter* painter) override;

private:
    double scale_ = 1.0;
    double opacity_ = 1.0;
    QPointF origin_;
    QPointF offset_;
};

// The eased value of a route's transition: ease-out cubic of `value`
// clamped to 0..1.
double appDialogEntranceCurve(double value);

// Wraps a dialog's content. On the glass family it grows about its centre
// (scale 0.98 -> 1) with the route it is shown in, unless that route is an
// anchored dialog (which animates itself), motion is reduced or there is no
// route. On the classic family the child is shown unchanged.
class AppAdaptiveDialogEntrance : public QWidget {
    Q_OBJECT
public:
    explicit AppAdaptiveDialogEntrance(QWidget* child, QWidget* parent = nullptr);
    // Whether the entrance follows its route's transition.
    bool animates() const { return animates_; }
    // The scale painted now (1 when not animating).
    double currentScale() const;

protected:
    bool event(QEvent* event) override;

private:
    void attach();
    void follow(double value);

    QWidget* layer_ = nullptr;
    QPointer<AppDialogRoute> route_;
    AppScaleFadeEffect* effect_ = nullptr;
    bool animates_ = false;
};

}  // namespace verdane
