/*
 * Draws the clickable head of a collapsible section as a checkable button made of labels. The
 * labels show the text and glyphs and let the mouse through, so the button's own toggled signal is
 * what owners connect to. Colours are baked into pixmaps and a palette by paintGlyphs(), which
 * therefore runs at construction, on each toggle and whenever the palette or style changes.
 */
#include "features/checkins/presentation/widgets/checkin_section_header.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kExpandMore = 0xE5CF;
constexpr char32_t kExpandLess = 0xE5CE;

QLabel* headerLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Lets presses on the text reach the button beneath, so the whole head toggles and not just
    // its margins.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

CheckinSectionHeader::CheckinSectionHeader(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(title);
    // A screen reader gets both lines as one name, such as "Title, Subtitle", or the title alone
    // when there is no subtitle.
    setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    // Without an icon leading_ stays null, which paintGlyphs() checks before drawing.
    if (icon_ != 0) {
        leading_ = new QLabel;
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(leading_, 0, Qt::AlignVCenter);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    title_ = headerLine(title);
    title_->setObjectName(QStringLiteral("checkin-section-title"));
    setAppTextStyle(title_, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 600});
    lines->addWidget(title_);
    subtitle_ = headerLine(subtitle);
    subtitle_->setObjectName(QStringLiteral("checkin-section-subtitle"));
    setAppTextStyle(subtitle_, AppTextStyle::bodySmall);
    subtitle_->setVisible(!subtitle.isEmpty());
    lines->addWidget(subtitle_);
    row->addLayout(lines, 1);
    chevron_ = new QLabel;
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    // The chevron depends on isChecked(), so each toggle has to draw it anew.
    connect(this, &QAbstractButton::toggled, this, [this] { paintGlyphs(); });
    paintGlyphs();
}

QString CheckinSectionHeader::title() const { return title_->text(); }
QString CheckinSectionHeader::subtitle() const { return subtitle_->text(); }

void CheckinSectionHeader::paintGlyphs() {
    const std::shared_ptr<const AppTheme> theme = AppTheme::of(this);
    if (leading_) {
        leading_->setPixmap(verdaneGlyphIcon(icon_, theme->scheme.primary, 24).pixmap(24, 24));
    }
    chevron_->setPixmap(
        verdaneGlyphIcon(isChecked() ? kExpandLess : kExpandMore, theme->scheme.onSurfaceVariant, 24).pixmap(24, 24));
    QPalette secondary = subtitle_->palette();
    secondary.setColor(QPalette::WindowText, appThemeSecondaryTextColor(this));
    subtitle_->setPalette(secondary);
}

void CheckinSectionHeader::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The glyph pixmaps keep the colours they were drawn with and would otherwise show the old
    // theme. paintGlyphs() sets the palette of the subtitle label, not of this widget, so it does
    // not call back into this handler.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        paintGlyphs();
    }
}

// The base class leaves painting to its subclass. The labels paint themselves, which leaves only
// the keyboard focus frame to draw here.
void CheckinSectionHeader::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

}  // namespace verdane
