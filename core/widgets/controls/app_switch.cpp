/*
 * Paints a 52 x 32 switch and turns each press into a request instead of a state change. The base
 * class calls nextCheckState() on a click, which emits the wanted value; the track and thumb
 * change when the owner calls setChecked(). Focus and key events feed focusLook_, which
 * paintEvent() asks whether to draw the focus frame.
 */
#include "core/widgets/controls/app_switch.h"

#include "core/theme/app_theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace verdane {

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppSwitch::sizeHint() const { return {52, 32}; }

// The base class would toggle here. Without a setChecked() call the old value stays on show until
// the owner answers.
void AppSwitch::nextCheckState() { Q_EMIT changeRequested(!isChecked()); }

void AppSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& s = AppTheme::of(this)->scheme;
    const bool on = isChecked();
    const double alpha = isEnabled() ? 1.0 : 0.38;
    const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
    p.setPen(on ? Qt::NoPen : QPen(withAlpha(s.outline, alpha), 2));
    p.setBrush(on ? withAlpha(s.primary, alpha) : withAlpha(s.surfaceContainerHighest, alpha));
    // One pixel in, the 2 px outline stays within the track.
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), 15, 15);
    const double diameter = on ? 24 : 16;
    // The thumb's centre is 16 px from the track's end: at 36 when on, at 16 when off, in a 52 px
    // wide widget.
    const QPointF centre(on ? track.right() - 16 : track.left() + 16, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlpha(s.onPrimary, isEnabled() ? 1.0 : 0.6) : withAlpha(s.outline, alpha));
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    // The focus frame only where the keyboard put the focus, not after a click.
    const bool keyboardFocus = focusLook_.showsFrame(hasFocus());
    if (keyboardFocus) {
        p.setPen(QPen(withAlpha(s.primary, 0.5), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), 17, 17);
    }
}

void AppSwitch::focusInEvent(QFocusEvent* event) {
    focusLook_.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

void AppSwitch::keyPressEvent(QKeyEvent* event) {
    if (focusLook_.keyPressed()) {
        update();
    }
    // The key still goes on to the base class, which handles pressing the button by keyboard.
    QAbstractButton::keyPressEvent(event);
}

}  // namespace verdane
