/*
 * Builds the wide sign-in page: a scroll area whose content row holds a brand panel and a
 * fixed-width card with the caller's form. The constructor makes both columns once, and place()
 * then only shows, hides and limits them as the width changes, so a resize never rebuilds the
 * form. The page and the card take their colour from authExpandedBackgroundColor(), which keeps
 * the two matched. Label colours, the divider and the shadow are fixed at construction, while the
 * painted parts read the theme at each paint.
 */
#include "features/auth/presentation/auth_expanded_layout.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/auth_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr int kCardWidth = 520;
// The width of the whole layout, not of the content, from which the brand panel fits beside the
// card.
constexpr int kTwoColumnWidth = 1040;
constexpr int kMaxContentWidth = 1180;

class BrandMark : public QWidget {
public:
    BrandMark() { setFixedSize(88, 88); }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = AppTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 24, 24);
        painter.fillPath(shape, theme->scheme.primary);
        paintVerdaneIcon(painter, QRectF(rect()), VerdaneIcon{auth_icons::scatterPlot}, 50, theme->scheme.onPrimary);
    }
};

// The card's rounded background; the form and its labels are laid out on top as child widgets.
class FormSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = AppTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor base = authExpandedBackgroundColor(this);
        // The surface is mixed with the page colour here, so the card gets one blended colour: 72%
        // surface on glass themes, 84% on the others.
        const QColor fill = compositeOver(withAlpha(theme->scheme.surface, theme->liquid() ? 0.72 : 0.84), base);
        QPainterPath shape;
        // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the
        // widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        painter.fillPath(shape, fill);
        if (!theme->liquid()) {
            painter.setPen(QPen(withAlpha(theme->scheme.outlineVariant, 0.72), 1));
            painter.drawPath(shape);
        }
    }
};

// The size and weight go through the font and the colour through a style sheet, as #AARRGGBB so
// that its alpha is kept. Word wrap lets a long title grow downwards within the fixed card width.
QLabel* styledLabel(const QString& text, int pixelSize, int weight, const QColor& color) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    return label;
}

}  // namespace

QColor authExpandedBackgroundColor(const QWidget* context) {
    const auto theme = AppTheme::of(context);
    // A scheme without a primaryContainer falls back to primary for the tint.
    const QColor tint =
        theme->scheme.primaryContainer.isValid() ? theme->scheme.primaryContainer : theme->scheme.primary;
    // Glass themes are tinted less than the others, and dark ones less than light ones: 0.22 dark
    // and 0.30 light on glass, 0.30 dark and 0.42 light otherwise.
    const double opacity = theme->liquid() ? (theme->dark() ? 0.22 : 0.30) : (theme->dark() ? 0.30 : 0.42);
    return compositeOver(withAlpha(tint, opacity), theme->scheme.surface);
}

AuthExpandedLayout::AuthExpandedLayout(AuthExpandedLayoutParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("auth-expanded-background"));
    const auto theme = AppTheme::of(this);

    brand_ = new QWidget;
    brand_->setObjectName(QStringLiteral("auth-brand-panel"));
    auto* brandLayout = new QVBoxLayout(brand_);
    brandLayout->setContentsMargins(48, 48, 48, 48);
    brandLayout->setSpacing(16);
    brandLayout->addStretch(1);
    brandLayout->addWidget(new BrandMark);
    brandLayout->addWidget(styledLabel(QStringLiteral("Verdane App"), 36, 800, theme->scheme.onSurface));
    brandLayout->addWidget(
        styledLabel(appInlineText(this, "播种行动，收获成长", "播種行動，收穫成長", "Sow actions, reap growth"), 22,
                    400, theme->scheme.onSurfaceVariant));
    brandLayout->addStretch(1);

    surface_ = new FormSurface;
    surface_->setObjectName(QStringLiteral("auth-form-surface"));
    surface_->setFixedWidth(kCardWidth);
    // Themes without glass set the card off with this shadow and the outline FormSurface draws;
    // glass themes get neither. The widget owns the effect once it is set.
    if (!theme->liquid()) {
        auto* shadow = new QGraphicsDropShadowEffect(surface_);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 1);
        shadow->setColor(withAlpha(theme->scheme.shadow.isValid() ? theme->scheme.shadow : QColor(Qt::black), 0.16));
        surface_->setGraphicsEffect(shadow);
    }
    auto* card = new QVBoxLayout(surface_);
    card->setContentsMargins(32, 32, 32, 32);
    card->setSpacing(0);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* product = styledLabel(QStringLiteral("Verdane App"), 16, 800, theme->scheme.primary);
    // Kept so that place() can hide it while the brand panel already shows the same name.
    productName_ = product;
    titles->addWidget(product);
    titles->addWidget(styledLabel(params_.title, 24, 700, theme->scheme.onSurface));
    header->addLayout(titles, 1);
    if (params_.languageButton) {
        header->addSpacing(16);
        header->addWidget(params_.languageButton, 0, Qt::AlignTop);
    }
    card->addLayout(header);
    card->addSpacing(24);
    // Adding the form, footer and language button makes them children of the card, so they are
    // deleted with this layout unless the caller detaches them first. The footer and the button
    // may be null.
    card->addWidget(params_.form);
    card->addSpacing(20);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme->dividerColor.name(QColor::HexArgb)));
    card->addWidget(divider);
    card->addSpacing(8);
    if (params_.footer) {
        card->addWidget(params_.footer);
    }

    content_ = new QWidget;
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    row->addWidget(brand_, 1);
    row->addWidget(surface_, 0, Qt::AlignVCenter);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(params_.scrollKey);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(32, 24, 32, 24);
    centre->addStretch(1);
    // The stretch of 100 against 1 gives the content nearly all the width until its maximum stops
    // it. In a 1400-wide window 1336 remain inside the margins; the content takes 1180 and each
    // side gets 78.
    centre->addWidget(content_, 100);
    centre->addStretch(1);
    scroll_->setWidget(holder);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // Sets the columns for the current size before the first resize event arrives.
    place();
}

void AuthExpandedLayout::place() {
    const bool twoColumns = width() >= kTwoColumnWidth;
    brand_->setVisible(twoColumns);
    productName_->setVisible(!twoColumns);
    // With one column the row is limited to the card's own width, which centres the card.
    content_->setMaximumWidth(twoColumns ? kMaxContentWidth : kCardWidth);
    // The 48 are the holder's top and bottom margins of 24. In an 800-high window the content is
    // at least 752 high, so the card sits in the middle; a taller form grows past that and
    // scrolls.
    content_->setMinimumHeight(std::max(0, height() - 48));
}

void AuthExpandedLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AuthExpandedLayout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), authExpandedBackgroundColor(this));
}

}  // namespace verdane
