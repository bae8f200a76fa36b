/*
 * Shows a rank in an outlined button and, on a click, opens a dialog with four squares to choose
 * from. A tapped square closes the dialog with its rank as the answer, showActionRankPicker()
 * turns that answer into an optional int, and pick() passes it to onChanged_. The selector does
 * not store the picked rank itself, so its look stays the same until setRank() is called.
 */
#include "features/verdane/presentation/widgets/action_rank_selector.h"

#include "core/di/guard.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"
#include "features/verdane/presentation/widgets/action_rank.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace verdane {

ActionRankSelector::ActionRankSelector(std::optional<int> rank, std::function<void(int)> onChanged, bool enabled,
                                       QWidget* parent)
    : ActionOutlinedChoice(parent), rank_(rank), onChanged_(std::move(onChanged)), enabled_(enabled) {
    setObjectName(QStringLiteral("action-rank-selector"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The flag is tested here because the constructor does not disable the button itself. The
        // task pick() returns is dropped; a QCoro task starts at once and runs on without it.
        if (enabled_) {
            actionClearFocus(this);
            pick();
        }
    });
    applyLook();
}

void ActionRankSelector::setRank(std::optional<int> rank) {
    rank_ = rank;
    applyLook();
}

// Text and colours are worked out once and handed to setLook(), so a new palette or locale would
// leave them stale without this.
bool ActionRankSelector::event(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange) {
        applyLook();
    }
    return ActionOutlinedChoice::event(event);
}

void ActionRankSelector::applyLook() {
    const QString text = ActionRank::fieldText(this, rank_);
    if (!rank_) {
        const QColor secondary = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
        setLook(text, secondary, appThemeNeutralBorderColor(this, QColor(0xE0, 0xE0, 0xE0)), false, false);
    } else {
        const QColor color = ActionRank::color(rank_);
        setLook(text, color, color, true, true);
    }
}

QCoro::Task<> ActionRankSelector::pick() {
    const auto self = guardOf(this);
    auto picking = showActionRankPicker(this, rank_);
    const std::optional<int> picked = co_await std::move(picking);
    // The selector may have been destroyed while the picker was open, so the guard is tested
    // before any member is touched. An empty result means nothing was chosen, and the old rank
    // stands.
    if (!self || !picked) {
        co_return;
    }
    if (onChanged_) {
        onChanged_(*picked);
    }
}

// An empty currentRank compares unequal to any rank, so then no square is marked as current.
ActionRankSquare::ActionRankSquare(int rank, std::optional<int> currentRank, int side, QWidget* parent)
    : QAbstractButton(parent), rank_(rank), current_(currentRank == rank), side_(side) {
    setObjectName(QStringLiteral("action-rank-") + QString::number(rank));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // A click toggles the checked state, but paintEvent() reads current_, so the drawing does not
    // change while the dialog closes.
    setCheckable(true);
    setChecked(current_);
    setText(ActionRank::letter(rank));
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [this] { closeAppDialog(this, rank_); });
}

void ActionRankSquare::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ActionRank::color(rank_);
    // The outline is 2 px wide and centred on the path, so an inset of 1 px keeps it from being
    // cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, current_ ? color : actionTint(color, 0.14));
    painter.setPen(QPen(color, 2));
    painter.drawPath(shape);
    QFont font = this->font();
    font.setPixelSize(std::max(12, side_ * 2 / 5));
    font.setBold(true);
    painter.setFont(font);
    // On a filled square outside the classic light theme the letter turns black above a lightness
    // of 0.6. Grey has 158 / 255 = 0.62 and gets black, amber has 0.5 and gets white.
    const QColor letterColor = !current_ ? color
                               : isClassicLightTheme(this)
                                   ? QColor(Qt::white)
                                   : (color.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white));
    painter.setPen(letterColor);
    painter.drawText(box, Qt::AlignCenter, text());
}

QCoro::Task<std::optional<int>> showActionRankPicker(QWidget* context, std::optional<int> currentRank) {
    const QWidget* window = context ? context->window() : nullptr;
    const double screenWidth = window ? window->width() : 400;
    const ActionRankPickerLayout layout =
        ActionRankPickerLayout::compute(screenWidth, AppMediaData::of(context).effectiveTextScale());
    auto showing = showAppAnchoredDialog(context, [layout, currentRank] {
        auto* squares = new QWidget;
        squares->setObjectName(QStringLiteral("action-rank-picker-wrap"));
        auto* grid = new QGridLayout(squares);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(12);
        for (int rank = 1; rank <= 4; ++rank) {
            // Rank 3 lands in row 0, column 2 with four in a row, and in row 1, column 0 with two.
            grid->addWidget(new ActionRankSquare(rank, currentRank, layout.side), (rank - 1) / layout.perRow,
                            (rank - 1) % layout.perRow);
        }
        // The width counts gaps of 12, the same as the grid's spacing; change both together. Two
        // squares of 70 give 152.
        squares->setFixedWidth(layout.wrapWidth());
        auto* content = new QWidget;
        auto* centre = new QHBoxLayout(content);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addStretch();
        centre->addWidget(squares);
        centre->addStretch();
        AppAdaptiveAlertDialogParams params;
        params.content = content;
        params.contentPadding = QMargins(20, 20, 20, 20);
        params.maxWidth = 400;
        params.scrollable = true;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("action-rank-picker"));
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Closing the dialog without a tap on a square must not be read as a rank, so a missing or
    // non-numeric answer becomes nullopt.
    if (!answer || !answer->canConvert<int>()) {
        co_return std::nullopt;
    }
    co_return answer->toInt();
}

}  // namespace verdane
