/*
 * Draws the row of goal filter chips and keeps it in step with the goal controller. A click passes
 * the chip's filter to the controller; sync then reads the controller's state back and sets
 * checks, labels, tooltips, sizes and the glass platter. It runs again on state, size, language
 * and theme changes. The completed and deleted chips are pinned beside a horizontal scroll area
 * that holds the others, and fading hints cover its ends while more chips lie beyond.
 */
#include "features/goals/presentation/widgets/goal_filter_chips.h"

#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/goal_filter_l10n.h"
#include "features/goals/presentation/widgets/goal_view_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace verdane {
namespace {

QString goalFilterEnumName(GoalFilter filter) {
    return goalFilterName(filter).mid(QStringLiteral("GoalFilter.").size());
}

// A fade over one end of the scrolling chips, shown while more chips lie beyond that end; a click
// scrolls that way by most of a view.
class GoalFilterScrollHint : public QAbstractButton {
public:
    // The hint is a child of the scroll area itself, not of the scrolled widget, so it stays at
    // its edge while the chips move beneath it.
    GoalFilterScrollHint(Qt::Edge edge, QScrollArea* scroll) : QAbstractButton(scroll), edge_(edge), scroll_(scroll) {
        setObjectName(edge == Qt::RightEdge ? QStringLiteral("goal-filter-more-right")
                                            : QStringLiteral("goal-filter-more-left"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedWidth(32);
        connect(this, &QAbstractButton::clicked, this, [this] {
            QScrollBar* bar = scroll_->horizontalScrollBar();
            // Two thirds of the view: 300 pixels move by 200, so part of the old view stays in
            // sight. The scroll bar limits the value to its range.
            const int step = std::max(1, scroll_->viewport()->width() * 2 / 3);
            bar->setValue(bar->value() + (edge_ == Qt::RightEdge ? step : -step));
        });
    }

    void place() {
        const QRect area = scroll_->rect();
        // QRect::right is the last pixel inside, hence the + 1: in an area 300 wide, the 32 wide
        // hint starts at 299 + 1 - 32 = 268.
        setGeometry(edge_ == Qt::RightEdge ? area.right() + 1 - width() : area.left(), area.top(), width(),
                    area.height());
        const QScrollBar* bar = scroll_->horizontalScrollBar();
        // When all chips fit, minimum equals maximum and both hints hide.
        setVisible(edge_ == Qt::RightEdge ? bar->value() < bar->maximum() : bar->value() > bar->minimum());
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor back = appThemePageBackground(this);
        const bool right = edge_ == Qt::RightEdge;
        // Runs from the inner side to the outer end, so the chips fade toward the edge; from 55%
        // on, about 18 of the 32 pixels, the page colour is solid.
        QLinearGradient fade(right ? 0 : width(), 0, right ? width() : 0, 0);
        QColor clear = back;
        clear.setAlpha(0);
        fade.setColorAt(0, clear);
        fade.setColorAt(0.55, back);
        fade.setColorAt(1, back);
        painter.fillRect(rect(), fade);
        const QRect mark = right ? QRect(width() - 20, 0, 20, height()) : QRect(0, 0, 20, height());
        // The icon font has the right chevron only: the left one is it mirrored.
        if (!right) {
            // Scaling by -1 flips about x = 0 and would put the mark left of the button; the shift
            // brings it back.
            painter.translate(mark.center().x() * 2 + 1, 0);
            painter.scale(-1, 1);
        }
        paintVerdaneIcon(painter, mark, VerdaneIcon{chevronRightCodePoint}, 18, appThemeSecondaryTextColor(this));
    }

private:
    Qt::Edge edge_;
    QScrollArea* scroll_;
};

}  // namespace

GoalFilterChip::GoalFilterChip(GoalFilter filter, QWidget* parent) : QAbstractButton(parent), filter_(filter) {
    setObjectName(QStringLiteral("goal-filter-chip-surface-") + goalFilterEnumName(filter));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GoalFilterChip::setLarge(bool large) {
    if (large_ != large) {
        large_ = large;
        updateGeometry();
        update();
    }
}

QSize GoalFilterChip::sizeHint() const {
    const int height = large_ ? 36 : 32;
    if (iconOnly()) {
        return {height, height};
    }
    // Measured at weight 700 in either state, although an unselected chip is painted at 500, so
    // selecting a chip does not change its width and push its neighbours.
    QFont font = appTextFont(this, AppTextStyle::labelLarge, {.size = large_ ? 14.0 : 13.0, .weight = 700});
    return {QFontMetrics(font).horizontalAdvance(text()) + (large_ ? 28 : 22), height};
}

bool GoalFilterChip::event(QEvent* event) {
    // The language is looked up through the widget, and a chip made without a parent gets its
    // first label when it is given one.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        const AppLocalizations texts = AppLocalizations::of(this);
        setText(GoalFilterL10n::getLabel(filter_, texts));
        setAccessibleName(text());
        updateGeometry();
    }
    return QAbstractButton::event(event);
}

void GoalFilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    const AppColorScheme& scheme = theme->scheme;
    const bool selected = isChecked();
    QColor fill, foreground;
    QColor border(Qt::transparent);
    // The liquid theme is tested first and colours all filters alike from the scheme. Green and
    // red for completed and deleted apply to the other themes, where those two chips keep the
    // transparent border.
    if (theme->liquid()) {
        fill = selected ? scheme.secondaryContainer : QColor(Qt::transparent);
        border = selected ? QColor(Qt::transparent) : withAlpha(scheme.outlineVariant, 0.6);
        foreground = selected ? scheme.onSecondaryContainer : scheme.onSurface;
    } else if (filter_ == GoalFilter::completed) {
        fill = selected ? goalView::green : withAlpha(goalView::green, 0.12);
        foreground = selected ? QColor(Qt::white) : goalView::green;
    } else if (filter_ == GoalFilter::deleted) {
        fill = selected ? goalView::red : withAlpha(goalView::red, 0.12);
        foreground = selected ? QColor(Qt::white) : goalView::red;
    } else {
        const QColor accent = appThemeAccentColor(this);
        fill = selected ? accent : appThemeSubtleFillColor(this);
        foreground = selected ? appThemeReadableOnColor(this, accent) : appThemePrimaryTextColor(this);
        border = selected ? QColor(Qt::transparent) : appThemeNeutralBorderColor(this);
    }
    // Half a pixel inward, so the 1 pixel outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = theme->cornerShape(box, theme->liquid() ? box.height() / 2 : theme->radii.chip);
    painter.fillPath(shape, fill);
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        painter.setPen(QPen(appThemeAccentColor(this), 2));
        painter.drawPath(shape);
    }
    if (iconOnly()) {
        // Two glyphs are enough only while iconOnly holds for completed and deleted alone; another
        // such filter needs its own.
        const char32_t glyph = filter_ == GoalFilter::completed ? goalView::checkBoxGlyph : goalView::deleteGlyph;
        paintVerdaneIcon(painter, rect(), VerdaneIcon{glyph}, large_ ? 20 : 18, foreground);
        return;
    }
    painter.setFont(
        appTextFont(this, AppTextStyle::labelLarge, {.size = large_ ? 14.0 : 13.0, .weight = selected ? 700 : 500}));
    painter.setPen(foreground);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// Builds both groups of chips, then puts scroll area and pinned row into inside_, so that sync can
// move the whole row on or off the platter as one widget. The listener and the first sync come
// last, when everything they use exists.
GoalFilterChips::GoalFilterChips(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(container.read(goalControllerProvider)), scroll_(new QScrollArea) {
    setObjectName(QStringLiteral("goal-filter-chips"));
    auto* scrolling = new QWidget;
    scrolling->setAutoFillBackground(false);
    auto* scrollingRow = new QHBoxLayout(scrolling);
    scrollingRow->setContentsMargins(0, 0, 0, 0);
    scrollingRow->setSpacing(8);
    auto* pinnedRow = new QHBoxLayout;
    pinnedRow->setSpacing(8);
    for (GoalFilter filter : goalFilters()) {
        auto* chip = new GoalFilterChip(filter);
        connect(chip, &QAbstractButton::clicked, this, [this, filter] {
            // The click has already toggled the checkable chip, so clicking the current one would
            // leave it unchecked. sync restores the check from the controller's state, even if
            // that did not change.
            controller_->setFilter(filter);
            sync();
        });
        chips_.append(chip);
        (filter == GoalFilter::completed || filter == GoalFilter::deleted ? pinnedRow : scrollingRow)->addWidget(chip);
    }
    scrollingRow->addStretch(1);
    scroll_->setObjectName(QStringLiteral("goal_filter_scroll"));
    scroll_->setWidget(scrolling);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Scrolls by wheel, drag or keyboard; a bar under the chips would only add noise.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge}) {
        auto* hint = new GoalFilterScrollHint(edge, scroll_);
        hints_.append(hint);
        hint->hide();
    }
    // Scrolling changes the value, and new chip or view widths change the range; either can bring
    // an end into view or hide it.
    const auto placeHints = [this] { placeScrollHints(); };
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, placeHints);
    connect(scroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, placeHints);
    scroll_->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(scroll_, 1);
    row->addLayout(pinnedRow);
    outer_ = new QHBoxLayout(this);
    outer_->setContentsMargins(12, 8, 12, 8);
    inside_ = new QWidget;
    inside_->setLayout(row);
    outer_->addWidget(inside_);
    controller_->listen(this, [this](const GoalState&) { sync(); });
    sync();
}

GoalFilterChip* GoalFilterChips::chip(GoalFilter filter) const {
    for (GoalFilterChip* chip : chips_) {
        if (chip->filter() == filter) {
            return chip;
        }
    }
    return nullptr;
}

void GoalFilterChips::placeScrollHints() {
    for (QAbstractButton* hint : hints_) {
        static_cast<GoalFilterScrollHint*>(hint)->place();
    }
}

// Only watches the event, which still reaches the scroll area. The filter runs before the area's
// own resize handling, so the scroll range may be the old one here; a change of range then places
// the hints again.
bool GoalFilterChips::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::Resize) {
        placeScrollHints();
    }
    return QWidget::eventFilter(watched, event);
}

// Size decides whether chips are large, language their labels, and palette or style the theme; the
// base class handles the event first.
bool GoalFilterChips::event(QEvent* event) {
    const bool result = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LocaleChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            sync();
            break;
        default:
            break;
    }
    return result;
}

void GoalFilterChips::sync() {
    if (!inside_) {
        return;
    }
    const bool large = AppAdaptiveLayout::isExpandedLandscape(this);
    // The liquid-glass family sets the row on a glass platter; the classic one shows it bare.
    const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    if (glass && !platter_) {
        auto* surface = new AppGlassSurface;
        surface->setObjectName(QStringLiteral("liquid-goal-filter-platter"));
        surface->setBorderRadius(AppCornerRadii::all(24));
        surface->setPadding(QMargins(8, 6, 8, 6));
        outer_->removeWidget(inside_);
        surface->setChild(inside_);
        outer_->addWidget(surface);
        platter_ = surface;
    } else if (!glass && platter_) {
        // Takes the row off the platter before the platter is deleted, which would otherwise
        // destroy inside_ and the chips in it. setParent hides a widget, hence the show below.
        inside_->setParent(this);
        outer_->removeWidget(platter_);
        delete platter_;
        outer_->addWidget(inside_);
        inside_->show();
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    const GoalFilter current = controller_->state().currentFilter;
    for (GoalFilterChip* chip : chips_) {
        const GoalFilter filter = chip->filter();
        chip->setText(GoalFilterL10n::getLabel(filter, texts));
        chip->setAccessibleName(chip->text());
        chip->setChecked(filter == current);
        chip->setLarge(large);
        // A pinned chip may be painted as an icon alone, so its tooltip repeats the label. The
        // others, except all, get their full name in the large layout; the empty tooltip clears
        // one left by an earlier sync.
        if (filter == GoalFilter::completed || filter == GoalFilter::deleted) {
            chip->setToolTip(chip->text());
        } else if (filter != GoalFilter::all && large) {
            chip->setToolTip(GoalFilterL10n::getFullName(filter, texts));
        } else {
            chip->setToolTip({});
        }
    }
    // Must equal the chip heights in GoalFilterChip::sizeHint, or the chips no longer fit the
    // scroll area exactly.
    scroll_->setFixedHeight(large ? 36 : 32);
}

}  // namespace verdane
