/*
 * Lays a ripple over the application's push, tool, check and radio buttons without changing their
 * classes. installAppButtonRipples() puts an event filter on the application, and attach() gives
 * each suitable button a RippleOverlay when it is polished. The overlay is a child of the button
 * and owns the AppInkRipple, which follows the button's mouse events through a filter of its own
 * and repaints the overlay. Ownership runs from button to overlay to ripple, so all of them go
 * with the button.
 */
#include "core/widgets/ripples/app_button_ripples.h"

#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>

namespace verdane {
namespace {

constexpr const char* overlayName = "app-button-ripple";
constexpr const char* inkRadiusProperty = "inkRadius";
// The radius of the reaction circle around a check or radio indicator.
constexpr double indicatorReach = 20;

bool isIndicatorButton(const QObject* button) {
    return qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button);
}

bool isStandardButton(const QObject* button) {
    return qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button) ||
           isIndicatorButton(button);
}

// Covers the button and serves as the canvas of its ripple. It keeps the button's size and stays
// on top of its other children by watching the button's events.
class RippleOverlay : public QWidget {
public:
    explicit RippleOverlay(QAbstractButton* button)
        : QWidget(button), button_(button), ripple_(new AppInkRipple(button, this)) {
        setObjectName(QLatin1String(overlayName));
        // Presses fall through to the button, where the ripple's event filter sees them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The theme's style sheet tints pressed push and tool buttons itself.
        ripple_->setPressedTint(isIndicatorButton(button));
        button->installEventFilter(this);
        setGeometry(button->rect());
        raise();
        show();
    }

    AppInkRipple* ripple() const { return ripple_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_) {
            if (event->type() == QEvent::Resize) {
                setGeometry(button_->rect());
            } else if (event->type() == QEvent::ChildAdded) {
                raise();  // stays above what the button holds
            }
        }
        // Never consumes an event: the button has to handle its own resizes and children as usual.
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Hover and focus come from the button's own style.
        ripple_->paint(p, shape(), {});
    }

private:
    // The area the ripple is clipped to. For a check or radio button it is a circle of radius 20
    // centred on the indicator, wherever the style places that; for the others it is the whole
    // rectangle with rounded corners. The inkRadius property, when set, takes precedence over the
    // theme's radius.
    QPainterPath shape() const {
        if (isIndicatorButton(button_)) {
            QStyleOptionButton option;
            option.initFrom(button_);
            const auto element =
                qobject_cast<QCheckBox*>(button_) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator;
            const QRectF indicator = button_->style()->subElementRect(element, &option, button_);
            QPainterPath circle;
            circle.addEllipse(indicator.center(), indicatorReach, indicatorReach);
            return circle;
        }
        const auto theme = AppTheme::of(button_);
        const QVariant own = button_->property(inkRadiusProperty);
        double radius = own.isValid()                         ? own.toDouble()
                        : qobject_cast<QToolButton*>(button_) ? theme->radii.iconButton
                                                              : theme->radii.button;
        // Limits the radius to half the shorter side: a button 100 x 36 with a radius of 28 is
        // rounded by 18.
        radius = std::min(radius, std::min(width(), height()) / 2.0);
        // The style sheet rounds with circular arcs in every look.
        return appCornerShape(QRectF(rect()), AppCornerRadii::all(radius), false);
    }

    QAbstractButton* button_;
    AppInkRipple* ripple_;
};

// Uses dynamic_cast because RippleOverlay has no Q_OBJECT macro, so qobject_cast could not tell it
// from another QWidget.
RippleOverlay* overlayOf(const QAbstractButton* button) {
    for (QObject* child : button->children()) {
        if (auto* overlay = dynamic_cast<RippleOverlay*>(child)) {
            return overlay;
        }
    }
    return nullptr;
}

// Does nothing for other widgets, for a button that already has an overlay and for one with an
// AppInkRipple as its direct child. The overlay's own ripple is a grandchild of the button, so
// that last test does not find it; overlayOf() does.
void attach(QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || !isStandardButton(button) || overlayOf(button) ||
        button->findChild<AppInkRipple*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new RippleOverlay(button);
}

class ButtonRippleWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // isWidgetType() is what makes the static_cast in the next step valid, since an
        // application filter sees the events of plain objects too.
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            attach(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

}  // namespace

void installAppButtonRipples() {
    // The application owns the watcher and the QPointer clears itself when it is destroyed, so a
    // call under a new application object installs a fresh one.
    static QPointer<ButtonRippleWatcher> watcher;
    if (watcher || !qApp) {
        return;
    }
    watcher = new ButtonRippleWatcher(qApp);
    qApp->installEventFilter(watcher);
    // Widgets polished before the filter existed are taken here; the rest are left to their Polish
    // event, when the style is settled.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->testAttribute(Qt::WA_WState_Polished)) {
            attach(widget);
        }
    }
}

AppInkRipple* appButtonRipple(const QAbstractButton* button) {
    RippleOverlay* overlay = overlayOf(button);
    return overlay ? overlay->ripple() : nullptr;
}

}  // namespace verdane
