/*
 * Draws one choice cell and handles its gestures. A click checks the cell through QAbstractButton,
 * the toggled signal starts an animation between 0 and 1, and each animation step repaints with
 * colours mixed by that value. A second action, secondary_, runs on a long press or a context menu
 * request. The timer and longPressed_ link the press and release handlers so that a long press
 * does not also count as a click.
 */
#include "features/goals/presentation/widgets/seed_choice_cell.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "features/goals/presentation/widgets/goal_view_style.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace verdane {

double seedSelectorTextScale(const QWidget* widget) { return AppMediaData::of(widget).effectiveTextScale(); }

SeedChoiceCell::SeedChoiceCell(Params params, QWidget* parent)
    : QAbstractButton(parent),
      params_(std::move(params)),
      selection_(new QVariantAnimation(this)),
      longPress_(new QTimer(this)) {
    // A create cell cannot be checked, so it keeps its unselected state and never starts the
    // animation.
    setCheckable(!params_.createCell);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(params_.second.isEmpty() ? params_.main : params_.main + u' ' + params_.second);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    selection_->setStartValue(0.0);
    selection_->setEndValue(1.0);
    connect(selection_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Stopped first so that the new run starts from its own end, 0 when checking and 1 when
        // unchecking. The duration is read anew each time, so a changed motion setting applies to
        // the next toggle.
        selection_->stop();
        selection_->setDuration(int(AppMotion::duration(this).count()));
        selection_->setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        selection_->start();
    });
    longPress_->setSingleShot(true);
    longPress_->setInterval(500);
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (secondary_) {
            // Set before the callback, so the flag is already in place if the release is handled
            // while the callback runs.
            longPressed_ = true;
            setDown(false);
            secondary_();
        }
    });
}

void SeedChoiceCell::mousePressEvent(QMouseEvent* event) {
    // Clears a flag left from a long press whose release did not arrive here.
    longPressed_ = false;
    if (event->button() == Qt::LeftButton && secondary_) {
        longPress_->start();
    }
    QAbstractButton::mousePressEvent(event);
}

// Letting go after 300 ms stops the timer and gives an ordinary click. After 700 ms secondary_ has
// already run, so the release is kept from the base class, which would otherwise emit clicked and
// toggle the cell.
void SeedChoiceCell::mouseReleaseEvent(QMouseEvent* event) {
    longPress_->stop();
    if (longPressed_) {
        longPressed_ = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// Without a second action the event goes to the base class as usual.
void SeedChoiceCell::contextMenuEvent(QContextMenuEvent* event) {
    if (secondary_) {
        event->accept();
        secondary_();
        return;
    }
    QAbstractButton::contextMenuEvent(event);
}

void SeedChoiceCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    const QColor accent = appThemeAccentColor(this);
    // The animation value counts only while it runs; at rest the checked state gives exactly 1 or
    // 0.
    const double shown = selection_->state() == QAbstractAnimation::Running ? selection_->currentValue().toDouble()
                                                                            : (isChecked() ? 1.0 : 0.0);
    // The outline is drawn centred on the path, so an inset of 1 leaves room for the outer half of
    // the 2 wide focus pen.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = theme->cornerShape(box, 14);
    QColor fill = lerpColor(appThemeSubtleFillColor(this), withAlpha(accent, 0.14), shown);
    QColor border = lerpColor(appThemeNeutralBorderColor(this), accent, shown);
    if (params_.createCell) {
        fill = withAlpha(accent, 0.10);
        border = withAlpha(accent, 0.4);
    }
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, shown > 0.5 ? 1.6 : 1.0));
    painter.drawPath(shape);
    // Drawn on the same path after the border, so focus covers it instead of adding a second
    // outline.
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.drawPath(shape);
    }
    if (params_.createCell) {
        paintVerdaneIcon(painter, rect(), VerdaneIcon{goalView::addGlyph}, 26, accent);
        return;
    }
    const double scale = seedSelectorTextScale(this);
    const bool hasSecond = !params_.second.isEmpty();
    QFont mainFont = appTextFont(
        this, AppTextStyle::bodyMedium,
        {.size = (hasSecond || params_.mainLines > 1 ? 14.0 : 16.0) * scale, .weight = shown > 0.5 ? 700 : 500});
    // The size is set again in whole pixels, at least 1, because QFont needs a positive pixel
    // size. A lone single-line text uses 16 and others 14, so at scale 1.25 they become 20 and 18.
    mainFont.setPixelSize(std::max(1, int(std::round((hasSecond || params_.mainLines > 1 ? 14.0 : 16.0) * scale))));
    const QRect inner = rect().adjusted(8, 6, -8, -6);
    const QColor mainColor = lerpColor(appThemePrimaryTextColor(this), accent, shown);
    QFontMetrics metrics(mainFont);
    QString main = appTextWithinLines(params_.main, mainFont, inner.width(), params_.mainLines);
    if (params_.mainLines == 1) {
        // One line: scaled down to fit instead of cut.
        while (metrics.horizontalAdvance(main) > inner.width() && mainFont.pixelSize() > 9) {
            mainFont.setPixelSize(mainFont.pixelSize() - 1);
            metrics = QFontMetrics(mainFont);
        }
        main = params_.main;
    }
    const QRect mainBox = metrics.boundingRect(inner, Qt::AlignCenter | Qt::TextWordWrap, main);
    // Copied from the main font to share its family, then given its own size and weight.
    QFont secondFont = mainFont;
    secondFont.setPixelSize(std::max(1, int(std::round(11 * scale))));
    secondFont.setWeight(QFont::Normal);
    const QFontMetrics secondMetrics(secondFont);
    const int secondHeight = hasSecond ? secondMetrics.height() + 2 : 0;
    // Centres both texts as one block: in an inner height of 44, a main text of 20 and a second
    // part of 16 leave 4 above. The second part includes the 2 pixel gap that is added again when
    // it is drawn.
    const int top = inner.top() + (inner.height() - mainBox.height() - secondHeight) / 2;
    painter.setFont(mainFont);
    painter.setPen(mainColor);
    painter.drawText(QRect(inner.left(), top, inner.width(), mainBox.height()), Qt::AlignCenter | Qt::TextWordWrap,
                     main);
    if (hasSecond) {
        painter.setFont(secondFont);
        painter.setPen(shown > 0.5 ? withAlpha(accent, 0.75) : appThemeSecondaryTextColor(this));
        // The second text stays on one line and ends in an ellipsis when it is too wide.
        painter.drawText(QRect(inner.left(), top + mainBox.height() + 2, inner.width(), secondMetrics.height()),
                         Qt::AlignCenter, secondMetrics.elidedText(params_.second, Qt::ElideRight, inner.width()));
    }
}

}  // namespace verdane
