/*
 * Builds the widgets for one goal once, in the constructor, from its own copy of the goal, so a
 * changed goal needs a new card. Two parts are redone later: the seed chips when the custom seed
 * controller reports a new state, and the footer's direction when the card is resized. The goal's
 * status and its deleted flag decide the badge and the buttons, and buttons and taps only run the
 * callbacks handed in. The card's surface and border are painted here, beneath the child widgets.
 */
#include "features/goals/presentation/widgets/goal_card.h"

#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/goal_elided_label.h"
#include "features/goals/presentation/widgets/goal_progress_bar.h"
#include "features/goals/presentation/widgets/goal_seed_names.h"
#include "features/goals/presentation/widgets/goal_view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* goalCardBadge(const QString& text, const QColor& color) {
    auto* badge = new QLabel(text);
    badge->setObjectName(QStringLiteral("goal-card-status-badge"));
    setAppTextStyle(badge, AppTextStyle::labelSmall, {.weight = 600});
    // The badge's background is its own text colour at 14% opacity, so one colour argument sets
    // both.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.14); border-radius: 6px; "
                                        "padding: 2px 6px; }")
                             .arg(color.name())
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue()));
    // Keeps the badge at its text's size, so the name beside it takes the remaining width.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

}  // namespace

GoalCard::GoalCard(ProviderContainer& container, Goal goal, GoalCardActions actions, GoalClock clock, QWidget* parent)
    : QFrame(parent),
      goal_(std::move(goal)),
      actions_(std::move(actions)),
      clock_(std::move(clock)),
      customSeeds_(container.read(customSeedControllerProvider)) {
    setObjectName(QStringLiteral("goal-card-") + goal_.id);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the card when the pointer enters or leaves; paintEvent relies on this to
    // switch the border colour.
    setAttribute(Qt::WA_Hover);
    build();
    // Subscribed after build(), because the callback fills seedRow_ and seedArea_, which are null
    // until then. Passing this ties the subscription to the card.
    customSeeds_->listen(this, [this](const CustomSeedState&) { buildSeedChips(); });
}

void GoalCard::build() {
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* name = new GoalElidedLabel(goal_.name, 2);
    name->setObjectName(QStringLiteral("goal-card-name"));
    setAppTextStyle(name, AppTextStyle::titleMedium, {.weight = 600});
    titleRow->addWidget(name, 1);
    if (goal_.status == GoalStatus::completed) {
        titleRow->addWidget(
            goalCardBadge(texts.pick(QStringLiteral("已完成"), QStringLiteral("已完成"), QStringLiteral("Completed")),
                          goalView::green),
            0, Qt::AlignTop);
    } else if (goal_.status == GoalStatus::deleted) {
        titleRow->addWidget(
            goalCardBadge(texts.pick(QStringLiteral("已删除"), QStringLiteral("已刪除"), QStringLiteral("Deleted")),
                          goalView::red),
            0, Qt::AlignTop);
    }
    titleBlock->addLayout(titleRow);
    if (goal_.description && !goal_.description->isEmpty()) {
        auto* description = new GoalElidedLabel(*goal_.description, 3);
        description->setObjectName(QStringLiteral("goal-card-description"));
        setAppTextStyle(description, AppTextStyle::bodyMedium);
        setAppSecondaryText(description);
        titleBlock->addWidget(description);
    }
    header->addLayout(titleBlock, 1);
    // The deleted flag is separate from the status: a goal can be flagged deleted while its status
    // is still in progress, and then it gets no edit button.
    const bool editable = !goal_.deleted && goal_.status == GoalStatus::inProgress;
    if (editable) {
        header->addWidget(actionButton(QStringLiteral("goal-card-edit"), goalView::editGlyph,
                                       appThemeSecondaryTextColor(this), texts.text(u"common_edit"), actions_.onEdit),
                          0, Qt::AlignTop);
    }
    column->addLayout(header);

    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(8);
    seedArea_ = new QScrollArea;
    auto* seedScroll = static_cast<QScrollArea*>(seedArea_);
    auto* seeds = new QWidget;
    seedRow_ = new QHBoxLayout(seeds);
    seedRow_->setContentsMargins(0, 0, 0, 0);
    seedRow_->setSpacing(6);
    seedScroll->setWidget(seeds);
    seedScroll->setWidgetResizable(true);
    seedScroll->setFrameShape(QFrame::NoFrame);
    seedScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seedScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seedScroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the auto fill on. With it left on, the chips would sit
    // on an opaque block instead of the card's painted fill.
    seeds->setAutoFillBackground(false);
    leftColumn->addWidget(seedArea_);
    leftColumn->addWidget(buildProgress());
    // Called once the area has been added to a layout and so has a parent: buildSeedChips may show
    // it, and showing a parentless widget would open it as a window of its own.
    buildSeedChips();

    const QList<QToolButton*> buttons = buildActions();
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("goal-card-footer-") + goal_.id);
    footer_ = new QBoxLayout(QBoxLayout::LeftToRight, footer);
    footer_->setContentsMargins(0, 0, 0, 0);
    footer_->setSpacing(8);
    footer_->addWidget(left, 1);
    // Without buttons actionsBox_ stays null, and placeFooter leaves the footer as it is.
    if (!buttons.isEmpty()) {
        actionsBox_ = new QWidget;
        auto* row = new QHBoxLayout(actionsBox_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        for (QToolButton* button : buttons) {
            row->addWidget(button);
        }
        footer_->addWidget(actionsBox_, 0, Qt::AlignBottom | Qt::AlignRight);
    }
    column->addWidget(footer);
}

// Empties the row and fills it again from the goal and the controller's current seeds, so it can
// run any number of times. Layout items don't own their widgets, hence the two deletes; the
// trailing stretch has no widget, and deleting null does nothing.
void GoalCard::buildSeedChips() {
    while (QLayoutItem* item = seedRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<GoalSeedName> names = goalSeedNames(AppLocalizations::of(this), goal_, customSeeds_->state().seeds);
    for (const GoalSeedName& seed : names) {
        seedRow_->addWidget(new AppAssociationChip(seed.name, AppColorSwatch::green(), true, 180));
    }
    seedRow_->addStretch(1);
    // A goal without seed names hides the whole area, so the column leaves no gap above the
    // progress part.
    seedArea_->setVisible(!names.isEmpty());
    if (!names.isEmpty()) {
        // A scroll area doesn't shrink to its content by itself, so its height is pinned to what
        // the chips ask for. This is repeated on each rebuild because the chips may have changed.
        seedArea_->setFixedHeight(seedRow_->sizeHint().height());
    }
}

QWidget* GoalCard::buildProgress() {
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("goal-card-progress"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Returns before a bar is made, so progress_ stays null and progressBar() answers null for a
    // goal without a deadline.
    if (!goal_.deadline) {
        auto* none = new QLabel(goalNoDeadlineText(texts));
        none->setObjectName(QStringLiteral("goal-card-no-deadline"));
        setAppTextStyle(none, AppTextStyle::bodySmall);
        setAppSecondaryText(none);
        column->addWidget(none);
        return box;
    }
    // Read once, so the overdue check, the days left and the bar all use the same moment, even if
    // midnight passes in between.
    const QDateTime now = goalClockNow(clock_);
    // The deadline is a picked day: it lasts until that day's end.
    const QDateTime due = goalDeadlineEnd(*goal_.deadline);
    const bool overdue = goalIsOverdue(due, now);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto* deadline = new QLabel(goalDeadlineLabel(texts, *goal_.deadline));
    deadline->setObjectName(QStringLiteral("goal-card-deadline"));
    setAppTextStyle(deadline, AppTextStyle::bodySmall);
    setAppSecondaryText(deadline);
    line->addWidget(deadline);
    // Days left or the overdue text are shown for goals in progress only; the deadline and the bar
    // appear whatever the status.
    if (goal_.status == GoalStatus::inProgress) {
        auto* left =
            new QLabel(overdue ? goalOverdueText(texts) : goalRemainingDaysText(texts, goalRemainingDays(due, now)));
        left->setObjectName(QStringLiteral("goal-card-remaining"));
        setAppTextStyle(left, AppTextStyle::bodySmall, {.weight = overdue ? 600 : 400});
        if (overdue) {
            setAppLabelColor(left, goalView::red);
        } else {
            setAppSecondaryText(left);
        }
        line->addWidget(left);
    }
    line->addStretch(1);
    column->addLayout(line);
    progress_ = new GoalProgressBar;
    progress_->setObjectName(QStringLiteral("goal-card-progress-bar"));
    // The bar's span runs from the goal's creation to the end of the deadline day, the same end
    // the overdue check uses.
    progress_->setValue(goalCardProgressValue(goal_.createdAt, due, now),
                        overdue ? goalView::red : appThemeAccentColor(this));
    column->addWidget(progress_);
    return box;
}

QList<QToolButton*> GoalCard::buildActions() {
    const AppLocalizations texts = AppLocalizations::of(this);
    QList<QToolButton*> buttons;
    const QString deleteLabel = texts.pick(QStringLiteral("删除"), QStringLiteral("刪除"), QStringLiteral("Delete"));
    // The flag is tested before the status, so a goal deleted while in progress or completed
    // offers restore and permanent delete, not complete or delete. A goal that matches none of the
    // branches gets an empty list.
    if (goal_.deleted) {
        buttons << actionButton(
            QStringLiteral("goal-card-restore"), goalView::restoreGlyph, goalView::blue,
            texts.pick(QStringLiteral("恢复目标"), QStringLiteral("恢復目標"), QStringLiteral("Restore Goal")),
            actions_.onRestore);
        buttons << actionButton(
            QStringLiteral("goal-card-permanent-delete"), goalView::deleteForeverGlyph, goalView::red,
            texts.pick(QStringLiteral("彻底删除"), QStringLiteral("徹底刪除"), QStringLiteral("Delete Permanently")),
            actions_.onPermanentDelete);
    } else if (goal_.status == GoalStatus::inProgress) {
        buttons << actionButton(QStringLiteral("goal-card-complete"), goalView::checkBoxGlyph, goalView::green,
                                texts.pick(QStringLiteral("完成"), QStringLiteral("完成"), QStringLiteral("Complete")),
                                actions_.onComplete);
        buttons << actionButton(QStringLiteral("goal-card-delete"), goalView::deleteGlyph, goalView::red, deleteLabel,
                                actions_.onDelete);
    } else if (goal_.status == GoalStatus::completed) {
        buttons << actionButton(QStringLiteral("goal-card-delete"), goalView::deleteGlyph, goalView::red, deleteLabel,
                                actions_.onDelete);
    }
    return buttons;
}

QToolButton* GoalCard::actionButton(const QString& key, char32_t glyph, const QColor& color, const QString& label,
                                    const std::function<void()>& action) {
    // Created without a parent; the caller must add it to a layout, which then gives it one.
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setIcon(verdaneGlyphIcon(glyph, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFixedSize(36, 36);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    // The action is captured by copy because the parameter is only a reference. An empty callback
    // leaves the button visible, and clicking it does nothing.
    connect(button, &QToolButton::clicked, this, [action] {
        if (action) {
            action();
        }
    });
    return button;
}

void GoalCard::placeFooter() {
    if (!footer_ || !actionsBox_) {
        return;
    }
    // The limit grows with the text size and is compared with the footer's width, which is the
    // card's less its side margins of 16 and 12. At scale 1 the limit is 340: a card 360 wide has
    // a footer of 332 and stacks the actions below, one 368 wide has exactly 340 and keeps them
    // beside.
    const double breakpoint = footerBreakpoint(AppMediaData::of(this).effectiveTextScale());
    const bool beside = footer_->parentWidget()->width() >= breakpoint;
    footer_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The alignment changes with the direction: beside the seeds the buttons sit at the bottom
    // right, while below them only the right edge matters.
    footer_->setAlignment(actionsBox_, beside ? (Qt::AlignBottom | Qt::AlignRight) : Qt::AlignRight);
}

void GoalCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeFooter();
}

void GoalCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the tap. The event's position is in the card's own
    // coordinates, as rect() is.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && actions_.onTap) {
        actions_.onTap();
        // Skips the base handler, which would ignore the event and let it travel on to the parent
        // widget.
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void GoalCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, so the line
    // stays sharp and isn't cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = theme->cornerShape(box, theme->liquid() ? 22 : 16);
    QColor fill;
    QColor border;
    if (theme->liquid()) {
        // A deleted goal is tinted orange here; an empty tint asks for the plain card colours. The
        // other look marks deletion in the fill only and keeps the usual outline.
        const std::optional<QColor> tint =
            goal_.deleted ? std::optional<QColor>(goalView::orange) : std::optional<QColor>();
        fill = appThemeLiquidContentCardFill(this, tint);
        border = appThemeLiquidContentCardBorder(this, tint);
    } else {
        // The deleted tint is blended over the surface colour first, so a single fill paints the
        // finished colour.
        fill = goal_.deleted ? compositeOver(goalView::deletedTint, theme->scheme.surfaceContainerLow)
                             : theme->scheme.surfaceContainerLow;
        border = theme->scheme.outlineVariant;
    }
    painter.fillPath(shape, fill);
    // Hovering replaces the border colour in both looks, for deleted goals too.
    painter.setPen(QPen(underMouse() ? appThemeAccentColor(this) : border, 1));
    painter.drawPath(shape);
}

}  // namespace verdane
