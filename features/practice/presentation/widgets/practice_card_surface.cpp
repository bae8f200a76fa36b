/*
 * Draws a rounded card around an optional child and makes it tappable when onTap is set. Colours
 * and border come from lookIn on each paint, so the setters merely store a value and ask for a
 * repaint. paintFace is static and needs no card widget, which lets other code draw the same face
 * from a context and parameters. paintEvent uses it at rest and otherwise paints fill, ripple and
 * border itself.
 */
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/app_card_face.h"
#include "core/widgets/ripples/app_ink_ripple.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {

namespace {

bool practiceCardGlass(const QWidget* widget) {
    return AppThemeVisuals::of(widget).family == AppThemeFamily::liquidGlass;
}

}  // namespace

PracticeCardSurface::PracticeCardSurface(QWidget* child, Params params, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      child_(child),
      radii_(new AppRadiiTransition(this)),
      ripple_(new AppInkRipple(this)),
      clip_(new AppShapeClipOverlay(this, [this] { return shape(); })) {
    setObjectName(QStringLiteral("practice-card-surface"));
    // The overlay clips along shape(), which follows the current radii, so it must repaint
    // whenever they change.
    connect(radii_, &AppRadiiTransition::changed, clip_, qOverload<>(&QWidget::update));
    radii_->setTarget(AppCornerRadii::all(cornerRadius));
    ripple_->setInteractive(bool(params_.onTap));
    // Makes Qt send the hover events that event() turns into hovered_.
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(params_.padding);
    layout->setSpacing(0);
    if (child_) {
        layout->addWidget(child_);
    }
    // Without a tap handler the card takes no keyboard focus and keeps the ordinary cursor.
    if (params_.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void PracticeCardSurface::setTint(std::optional<QColor> tint) {
    params_.tint = tint;
    update();
}

void PracticeCardSurface::setEmphasis(bool emphasis) {
    params_.emphasis = emphasis;
    update();
}

AppAdaptiveShapeLook PracticeCardSurface::look() const { return lookIn(this, params_); }

// On glass a given fill replaces the card fill, the tint still colours the border, and emphasis
// has no effect. On the other themes a fill wins over the tint for both colours, while emphasis
// still widens the border.
AppAdaptiveShapeLook PracticeCardSurface::lookIn(const QWidget* context, const Params& params) {
    AppAdaptiveShapeLook look;
    look.radius = cornerRadius;
    if (practiceCardGlass(context)) {
        look.superellipse = true;
        look.fill = params.fill ? *params.fill : appThemeLiquidContentCardFill(context, params.tint);
        look.borderColor = appThemeLiquidContentCardBorder(context, params.tint);
        look.borderWidth = 1;
        return look;
    }
    const AppColorScheme& scheme = AppTheme::of(context)->scheme;
    look.borderWidth = params.emphasis ? 1.5 : 1;
    if (params.fill) {
        look.borderColor = withAlpha(scheme.outline, 0.2);
        look.fill = *params.fill;
    } else if (params.tint) {
        // With emphasis a tint gives a 0.6 border and 0.14 fill at width 1.5; without it 0.32 and
        // 0.06 at width 1.
        look.borderColor = withAlpha(*params.tint, params.emphasis ? 0.6 : 0.32);
        look.fill = withAlpha(*params.tint, params.emphasis ? 0.14 : 0.06);
    } else {
        look.borderColor = withAlpha(scheme.outline, 0.2);
        // A scheme may leave the container colour unset, which shows as an invalid QColor; the
        // plain surface colour is used then.
        look.fill = scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface;
    }
    return look;
}

QPainterPath PracticeCardSurface::shape(double inset) const {
    return appCornerShape(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radii_->current(),
                          practiceCardGlass(this));
}

void PracticeCardSurface::paintFace(QPainter& painter, const QRect& rect, const QWidget* context,
                                    const Params& params, const std::optional<AppInteractionState>& state) {
    const AppAdaptiveShapeLook l = lookIn(context, params);
    AppCardFace face{.size = rect.size(),
                     .radius = cornerRadius,
                     .superellipse = practiceCardGlass(context),
                     .fills = {l.fill},
                     .border = l.borderColor,
                     .borderWidth = l.borderWidth};
    // The state's overlay goes on as a second fill above the card's own.
    if (state) {
        face.fills.append(AppTheme::of(context)->overlayFor(*state));
    }
    paintAppCardFace(painter, rect.topLeft(), face);
}

void PracticeCardSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // At rest (no highlight, no ripple, the corners settled) the card is its
    // face, whose kept rim spares the smoothed fill and stroke of its whole
    // outline: those go to the painting threads, and the UI thread waits.
    const bool resting = !ripple_->held() && !ripple_->active() && !hasFocus() && !hovered_ &&
                         radii_->current() == AppCornerRadii::all(cornerRadius);
    if (resting) {
        paintFace(p, rect(), this, params_, std::nullopt);
        return;
    }
    const AppAdaptiveShapeLook l = look();
    p.setRenderHint(QPainter::Antialiasing);
    // Half the border width keeps the centred stroke inside the widget: a 1.5 border is inset by
    // 0.75, so its outer edge meets the widget's edge.
    const QPainterPath outline = shape(l.borderWidth / 2);
    p.fillPath(outline, l.fill);
    ripple_->paint(p, outline, {.focused = hasFocus(), .hovered = hovered_ && bool(params_.onTap)});
    // Stroked last so the fill and ripple don't cover the rim.
    if (l.borderWidth > 0 && l.borderColor.alpha() > 0) {
        p.setPen(QPen(l.borderColor, l.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }
}

// pressed_ is set only for a left press with a handler present, which is why the release can call
// onTap without testing it. Ignored presses go on to the parent widget.
void PracticeCardSurface::mousePressEvent(QMouseEvent* event) {
    if (!params_.onTap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
}

void PracticeCardSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    // Letting go outside the outline, including in the cut-off corners, cancels the tap.
    if (shape().contains(event->position())) {
        params_.onTap();
    }
}

void PracticeCardSurface::keyPressEvent(QKeyEvent* event) {
    if (params_.onTap &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        params_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hover also decides between the two ways of painting, so both changes need a repaint; the event
// still goes on to QWidget.
bool PracticeCardSurface::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        hovered_ = event->type() == QEvent::HoverEnter;
        update();
    }
    return QWidget::event(event);
}

}  // namespace verdane
