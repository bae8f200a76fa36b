/*
 * Paints a rounded, tinted chip around a text label. sync() reads the theme above the widget
 * through look(), hands text, font and colour to the label, and gives radius, fill and border to
 * transition objects as targets. paintEvent() then draws the values those transitions hold at that
 * moment. The constructor runs sync() once, and event() runs it again on showing, reparenting or a
 * scope change. A maximum width switches the label from wrapped lines to one elided line.
 */
#include "core/widgets/controls/app_association_chip.h"

#include "core/theme/app_color_transition.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {
constexpr double lineHeightFactor = 1.3;
}

// The chip's label: lines of a fixed height of 1.3 times the text size, the
// glyphs centred in each line; wrapped, or one line when the chip elides.
class AppAssociationChip::LabelText : public QWidget {
public:
    LabelText() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void setContent(const QString& text, const QFont& font, const QColor& color, bool wrap) {
        text_ = text;
        setFont(font);
        color_ = color;
        wrap_ = wrap;
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(wrap_);
        setSizePolicy(policy);
        updateGeometry();
        update();
    }

    // Needs a font sized in pixels, since pixelSize() is -1 for one sized in points. A 12 pixel
    // font gives 15.6.
    double lineHeight() const { return font().pixelSize() * lineHeightFactor; }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 1, boxHeight(1)}; }
    // Wrapped text may be squeezed to any width and grow in height instead; a single line holds on
    // to its full width.
    QSize minimumSizeHint() const override { return wrap_ ? QSize(1, boxHeight(1)) : sizeHint(); }
    bool hasHeightForWidth() const override { return wrap_; }
    // Measures with the same layout that paintEvent() draws, so both agree on the line count at a
    // given width.
    int heightForWidth(int width) const override { return boxHeight(layOut(width, nullptr)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(color_);
        layOut(width(), &p);
    }

private:
    // Empty text still takes one line. The total is rounded up once, not per line: two lines of
    // 15.6 give 32.
    int boxHeight(int lines) const { return int(std::ceil(std::max(1, lines) * lineHeight())); }

    // Lays the text out in `width`, drawing it when a painter is given;
    // gives the number of lines.
    int layOut(int width, QPainter* painter) const {
        QTextLayout layout(text_, font());
        QTextOption option;
        option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            // Half of the spare height goes above the glyphs: a 14 pixel line in 15.6 starts 0.8
            // down.
            line.setPosition(QPointF(0, lines * lineHeight() + (lineHeight() - line.height()) / 2));
            ++lines;
        }
        layout.endLayout();
        if (painter) {
            layout.draw(painter, QPointF(0, 0));
        }
        return lines;
    }

    QString text_;
    QColor color_;
    bool wrap_ = true;
};

AppColorSwatch AppColorSwatch::green() {
    return {QColor::fromRgba(0xFF4CAF50), QColor::fromRgba(0xFFA5D6A7), QColor::fromRgba(0xFF388E3C)};
}

AppColorSwatch AppColorSwatch::blue() {
    return {QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF90CAF9), QColor::fromRgba(0xFF1976D2)};
}

QFont AppAssociationChip::labelStyle(const QWidget* widget, bool dense) {
    return appTextFont(widget, AppTextStyle::bodyMedium, {.size = dense ? 11.0 : 12.0, .weight = int(QFont::Medium)});
}

double AppAssociationChip::labelLineHeight(const QWidget* widget, bool dense) {
    return labelStyle(widget, dense).pixelSize() * lineHeightFactor;
}

AppAssociationChip::AppAssociationChip(QString label, AppColorSwatch palette, bool dense, std::optional<int> maxWidth,
                                       QWidget* parent)
    : QWidget(parent),
      text_(std::move(label)),
      palette_(palette),
      dense_(dense),
      maxWidth_(maxWidth),
      label_(new LabelText),
      fill_(new AppColorTransition(this)),
      border_(new AppColorTransition(this)),
      radius_(new AppRadiiTransition(this)),
      clip_(new AppShapeClipOverlay(this, [this] { return shape(); })) {
    setObjectName(QStringLiteral("app-association-chip"));
    // The overlay's outline comes from shape(), which reads the current radius, so it must repaint
    // at each step of the radius.
    connect(radius_, &AppRadiiTransition::changed, clip_, qOverload<>(&QWidget::update));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    if (maxWidth_) {
        setMaximumWidth(*maxWidth_);
        // The label may be elided at this width, so the tooltip carries the full text.
        setToolTip(text_);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Comes last because sync() uses the layout and the label installed above.
    sync();
}

// On liquid glass the colours come from the scheme and the palette is ignored, with the plain
// secondary colours standing in for invalid container ones. Other families use the palette, its
// lighter shade for text on dark schemes.
AppAssociationChip::Look AppAssociationChip::look() const {
    Look look;
    look.padding = dense_ ? QMargins(8, 3, 8, 3) : QMargins(10, 4, 10, 4);
    const auto theme = AppTheme::of(this);
    const AppColorScheme& s = theme->scheme;
    if (AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass) {
        look.superellipse = true;
        look.radius = 14;
        look.label = s.onSecondaryContainer.isValid() ? s.onSecondaryContainer : s.onSecondary;
        look.fill = withAlpha(s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary, 0.34);
        look.border = QColor(0, 0, 0, 0);
        return look;
    }
    look.radius = 12;
    look.label = s.dark ? palette_.shade200 : palette_.shade700;
    look.fill = withAlpha(palette_.base, 0.15);
    look.border = withAlpha(palette_.base, 0.80);
    return look;
}

QString AppAssociationChip::shownText() const {
    if (!maxWidth_)
        return text_;
    const Look l = look();
    // A maximum of 100 leaves 80 for text, or 84 when dense. A maximum below the padding gives 0
    // rather than a negative width.
    const int room = *maxWidth_ - l.padding.left() - l.padding.right();
    return QFontMetrics(labelStyle(this, dense_)).elidedText(text_, Qt::ElideRight, std::max(0, room));
}

// sync() sets one radius for all four corners, so a single corner stands for them.
double AppAssociationChip::currentRadius() const { return radius_->current().topLeft; }

QPainterPath AppAssociationChip::shape() const {
    return appCornerShape(QRectF(rect()), radius_->current(), look().superellipse);
}

void AppAssociationChip::sync() {
    const Look l = look();
    layout()->setContentsMargins(l.padding);
    label_->setContent(shownText(), labelStyle(this, dense_), l.label, !maxWidth_);
    radius_->setTarget(AppCornerRadii::all(l.radius));
    fill_->setTarget(l.fill);
    border_->setTarget(l.border);
}

bool AppAssociationChip::event(QEvent* event) {
    // The look depends on the ancestors, which may be missing or different when the constructor
    // runs, so it is read again here.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == AppScopeChangedEvent::eventType()) {
        sync();
    }
    return QWidget::event(event);
}

void AppAssociationChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    // Half a pixel in, the one pixel pen covers whole pixels along the edge and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = appCornerShape(box, radius_->current(), l.superellipse);
    p.fillPath(shape, fill_->current());
    // Tests the current colour rather than the look's, so the stroke follows the transition.
    if (border_->current().alpha() > 0) {
        p.setPen(QPen(border_->current(), 1));
        p.drawPath(shape);
    }
}

}  // namespace verdane
