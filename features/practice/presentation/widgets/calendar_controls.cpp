/*
 * Builds controls that adapt to the width they get. The section tabs hand their measured width to
 * a CalendarColumnGrid, which wraps the buttons into as many columns as fit. The navigation tile
 * keeps two slots for its trailing view and moves the view between them on each resize that
 * crosses the limit. The icon helpers return widgets without a parent, which the caller has to
 * place in a layout.
 */
#include "features/practice/presentation/widgets/calendar_controls.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/practice/presentation/widgets/calendar_column_grid.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {

CalendarSectionTabs::CalendarSectionTabs(QStringList labels, int selected, std::function<void(int)> onSelect,
                                         QString keyPrefix, QWidget* parent)
    : QWidget(parent), labels_(labels) {
    setObjectName(keyPrefix);
    // Without labels there is no grid, and the clamp below, whose upper bound is the label count,
    // would have its bounds reversed.
    if (labels.isEmpty()) {
        hide();
        return;
    }
    const int count = int(labels.size());
    grid_ = new CalendarColumnGrid(
        [this, count](int width) { return std::clamp((width + 8) / (tabWidth() + 8), 1, count); }, 8, this);
    for (int i = 0; i < count; ++i) {
        // A click only reports the position; `selected` is read once, here, and is not updated by
        // this class.
        auto* button = new AppSelectionButton(labels[i], i == selected, [onSelect, i] { onSelect(i); });
        button->setObjectName(keyPrefix + QLatin1Char('-') + QString::number(i));
        buttons_.push_back(button);
        grid_->addWidget(button);
    }
}

int CalendarSectionTabs::tabWidth() const {
    const QFontMetricsF metrics(appTextFont(this, AppTextStyle::labelLarge));
    double widest = 0;
    for (const QString& label : labels_) {
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(label)));
    }
    // A widest label of 60.2 is rounded up to 61 and gives 103; labels up to 46 stay at the
    // minimum of 88.
    return std::max(88, int(widest) + 42);
}

QLabel* calendarGlyph(char32_t glyph, const QColor& color, int size) {
    auto* label = new QLabel;
    label->setPixmap(verdaneGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* calendarLeadingIcon(char32_t glyph, const QWidget* context) {
    const QColor primary = AppTheme::of(context)->scheme.primary;
    QColor fill = primary;
    fill.setAlphaF(0.1);
    auto* square = new QWidget;
    square->setObjectName(QStringLiteral("calendar-leading-icon"));
    square->setFixedSize(40, 40);
    square->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name so that the glyph's label inside does not take the
    // background too. HexArgb keeps the alpha, which the plain colour name would drop.
    square->setStyleSheet(QStringLiteral("#calendar-leading-icon { background: %1; border-radius: 12px; }")
                              .arg(fill.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendarGlyph(glyph, primary, 21), 0, Qt::AlignCenter);
    return square;
}

CalendarNavigationTile::CalendarNavigationTile(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    const auto theme = AppTheme::of(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(params_.compact ? static_cast<QWidget*>(calendarGlyph(params_.glyph, theme->scheme.primary, 21))
                                    : calendarLeadingIcon(params_.glyph, this),
                    0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(params_.title);
    title_->setObjectName(QStringLiteral("calendar-tile-title"));
    title_->setWordWrap(true);
    setAppTextStyle(title_, AppTextStyle::titleSmall);
    texts->addWidget(title_);
    if (params_.subtitle) {
        subtitle_ = new QLabel(*params_.subtitle);
        subtitle_->setObjectName(QStringLiteral("calendar-tile-subtitle"));
        subtitle_->setWordWrap(true);
        setAppTextStyle(subtitle_, AppTextStyle::bodySmall);
        subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
        texts->addWidget(subtitle_);
    }
    line->addLayout(texts, 1);
    // Both slots always exist and start hidden; place() shows one of them, and without a trailing
    // view both stay hidden and take no room.
    inlineSlot_ = new QWidget;
    auto* inlineLayout = new QHBoxLayout(inlineSlot_);
    inlineLayout->setContentsMargins(0, 0, 0, 0);
    line->addWidget(inlineSlot_, 0, Qt::AlignVCenter);
    // A compact tile has no chevron even when it can be tapped.
    if (!params_.compact && params_.onTap) {
        chevron_ = calendarGlyph(calendar_glyph::chevronRight, theme->scheme.onSurfaceVariant, 24);
        chevron_->setObjectName(QStringLiteral("calendar-tile-chevron"));
        line->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);
    belowSlot_ = new QWidget;
    auto* belowLayout = new QHBoxLayout(belowSlot_);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so a trailing view added after it stands at the right end of its
    // own line.
    belowLayout->addStretch(1);
    column->addWidget(belowSlot_);
    belowSlot_->hide();
    inlineSlot_->hide();

    const int margin = params_.compact ? 12 : 16;
    card_ = new PracticeCardSurface(content, PracticeCardSurface::Params{.tint = std::nullopt,
                                                                         .emphasis = false,
                                                                         .onTap = params_.onTap,
                                                                         .padding = {margin, margin, margin, margin}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    // The width is not the laid out one yet; resizeEvent() repeats the choice once it is.
    place();
}

bool CalendarNavigationTile::trailingInline() const { return params_.trailing && width() >= 640; }

// Asks isHidden() rather than isVisible(), so the answer also holds while the tile or its window
// is not on screen.
bool CalendarNavigationTile::showsChevron() const { return chevron_ && !chevron_->isHidden(); }

void CalendarNavigationTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Puts the trailing view in the slot that suits the current width: below at 639, in the first line
// at 640. The choice depends on the width alone, so the change of height it causes cannot flip it
// back.
void CalendarNavigationTile::place() {
    if (!params_.trailing) {
        return;
    }
    const bool inlined = trailingInline();
    QWidget* slot = inlined ? inlineSlot_ : belowSlot_;
    // Moved only when the slot differs, so most resizes leave the view alone. Adding it to the new
    // slot's layout also reparents it and takes it out of the old one.
    if (params_.trailing->parentWidget() != slot) {
        slot->layout()->addWidget(params_.trailing);
    }
    inlineSlot_->setVisible(inlined);
    belowSlot_->setVisible(!inlined);
    // An inline trailing view takes the chevron's place at the end of the line; below the limit
    // the chevron returns.
    if (chevron_) {
        chevron_->setVisible(!inlined);
    }
}

}  // namespace verdane
