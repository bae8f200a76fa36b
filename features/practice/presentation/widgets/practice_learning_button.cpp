/*
 * Draws a round icon button for a target, an item version or a seed, and passes that target to the
 * opener when clicked. The target alone decides visibility, enabled state and size, so the
 * constructor and setTarget() both go through shows(). Painting is split: paintFace() gets all it
 * needs as arguments, which lets a list draw the same face without a button. The texts are looked
 * up at construction and again on a scope or locale change.
 */
#include "features/practice/presentation/widgets/practice_learning_button.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"

#include <QPainter>

namespace verdane {

namespace {

constexpr char32_t practiceLearningBookGlyph = 0xEA19;  // menu_book

}  // namespace

PracticeLearningButton::PracticeLearningButton(std::optional<qint64> seedId, std::optional<QString> itemVersionId,
                                               PracticePageOpeners::OpenLearning open, QWidget* parent,
                                               QString labelSource)
    : QToolButton(parent),
      seedId_(seedId),
      itemVersionId_(std::move(itemVersionId)),
      open_(std::move(open)),
      labelSource_(std::move(labelSource)) {
    setObjectName(QStringLiteral("practice-learning-button"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!shows(seedId_, itemVersionId_)) {
        // Takes no room: a hidden widget keeps none in its layout.
        hide();
        setEnabled(false);
    }
    // An unset opener makes the click do nothing. The opener takes the version before the seed,
    // the reverse of this constructor's order. The returned task can be dropped because a QCoro
    // task starts at once and runs on without its handle.
    connect(this, &QToolButton::clicked, this, [this] {
        if (open_) {
            auto opening = open_(this, itemVersionId_, seedId_);
            Q_UNUSED(opening);
        }
    });
    syncTexts();
}

void PracticeLearningButton::setTarget(std::optional<qint64> seedId, std::optional<QString> itemVersionId) {
    seedId_ = seedId;
    itemVersionId_ = std::move(itemVersionId);
    const bool shown = shows(seedId_, itemVersionId_);
    setEnabled(shown);
    setVisible(shown);
    updateGeometry();
}

// The zero size reaches minimumSizeHint() too, and the fixed policy keeps a layout from stretching
// the button past 48 by 48.
QSize PracticeLearningButton::sizeHint() const {
    return shows(seedId_, itemVersionId_) ? QSize(48, 48) : QSize(0, 0);
}

void PracticeLearningButton::syncTexts() {
    const QString label = appFeatureText(this, labelSource_);
    setAccessibleName(label);
    setToolTip(label);
}

void PracticeLearningButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFace(painter, rect(), this, underMouse() || isDown() || hasFocus(), isDown());
}

void PracticeLearningButton::paintFace(QPainter& painter, const QRect& rect, const QWidget* context, bool highlighted,
                                       bool down) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(context);
    // Half a pixel in on each side: a 48 wide rect at 0 gives a circle from 0.5 to 47.5, so its
    // smoothed edge isn't cut off.
    const QRectF circle = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(theme->scheme.onSurfaceVariant, down ? 0.12 : 0.08));
        painter.drawEllipse(circle);
    }
    paintVerdaneIcon(painter, QRectF(rect), VerdaneIcon{practiceLearningBookGlyph}, 24, theme->scheme.onSurfaceVariant);
    painter.restore();
}

bool PracticeLearningButton::event(QEvent* event) {
    const bool handled = QToolButton::event(event);
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange) {
        syncTexts();
    }
    return handled;
}

}  // namespace verdane
