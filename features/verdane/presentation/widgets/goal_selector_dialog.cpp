/*
 * Lets the user tick any number of goals and returns their ids on confirmation. A tap on a cell
 * calls toggle(), which changes selected_, and sync() then redraws the count and all cells from
 * that list. The cells and goals_ run in parallel, index for index, so neither may be reordered
 * alone. Cancelling gives no answer at all, which callers can tell from a confirmed empty choice.
 */
#include "features/verdane/presentation/widgets/goal_selector_dialog.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A row that only displays and reports: a tap runs the callback, and chosen_ changes when the
// dialog's sync() sets it, so the cell never decides its own state.
class GoalSelectorCell : public QWidget {
public:
    GoalSelectorCell(QString name, std::function<void()> onTap) : name_(std::move(name)), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(name_);
    }
    void setChosen(bool chosen) {
        chosen_ = chosen;
        update();
    }
    bool chosen() const { return chosen_; }
    // The vertical policy is fixed, so this height is the one used. A font 16 high gives 38 and is
    // raised to 44; one 30 high gives 52.
    QSize sizeHint() const override { return {200, std::max(44, fontMetrics().height() + 22)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of a pen stroke falls outside its path, so the inset keeps the outline from being
        // cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        const QColor accent = appThemeAccentColor(this);
        const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
        if (chosen_) {
            painter.fillPath(shape, actionTint(accent, 0.14));
            // In the liquid glass theme the tint alone marks a chosen cell; other themes add an
            // outline.
            if (!glass) {
                painter.setPen(QPen(accent, 1.5));
                painter.drawPath(shape);
            }
        } else {
            painter.fillPath(shape, appThemeSubtleFillColor(this, QColor(0xF5, 0xF5, 0xF5)));
        }
        // The weight is set before measuring, because bold text is wider and must be shortened
        // with the font it is drawn in. The 24 taken off the width matches the 12 left free on
        // each side.
        QFont font = this->font();
        font.setBold(chosen_);
        painter.setFont(font);
        painter.setPen(chosen_ ? accent : appThemePrimaryTextColor(this, QColor(0x21, 0x21, 0x21)));
        painter.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(name_, Qt::ElideRight, box.width() - 24));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acting on release inside the cell lets the user back out of a press by sliding off it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    QString name_;
    std::function<void()> onTap_;
    bool chosen_ = false;
};

class GoalSelectorFlag : public QWidget {
public:
    GoalSelectorFlag() { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintVerdaneIcon(painter, rect(), actionIcons::flag, 24, appThemeAccentColor(this));
    }
};

}  // namespace

QString goalSelectorCountText(const QWidget* context, int count) {
    const QString n = QString::number(count);
    return AppLocalizations::of(context).pick(QStringLiteral("已选择 ") + n + QStringLiteral(" 个"),
                                              QStringLiteral("已選擇 ") + n + QStringLiteral(" 個"),
                                              n + QStringLiteral(" selected"));
}

// Carries the widgets from makeParts() to the constructor, which needs them both for the base
// class and for wiring.
struct GoalSelectorDialog::Parts {
    QWidget* header;
    QLabel* count;
    QWidget* list;
    QPushButton* cancel;
    QPushButton* confirm;
};

GoalSelectorDialog::Parts GoalSelectorDialog::makeParts(QWidget* context, const QList<Goal>& goals) {
    Parts parts{};
    parts.header = new QWidget;
    auto* headerRow = new QHBoxLayout(parts.header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new GoalSelectorFlag, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(appInlineText(context, "选择关联目标", "選擇關聯目標", "Select Related Goals"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    texts->addWidget(title);
    parts.count = new QLabel;
    parts.count->setObjectName(QStringLiteral("goal-selector-count"));
    QPalette palette = parts.count->palette();
    palette.setColor(QPalette::WindowText, appThemeSecondaryTextColor(context, QColor(0x75, 0x75, 0x75)));
    parts.count->setPalette(palette);
    texts->addWidget(parts.count);
    headerRow->addLayout(texts, 1);

    // The column stays empty here. The constructor adds the cells, because their tap callbacks
    // need the dialog itself.
    auto* cells = new QWidget;
    auto* column = new QVBoxLayout(cells);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    Q_UNUSED(goals);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("goal-selector-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(cells);
    // A longer list scrolls. At 44 per cell and 8 between, eight cells take 408 and fit, while a
    // ninth makes 460.
    scroll->setMaximumHeight(420);
    parts.list = scroll;

    parts.cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
    parts.cancel->setObjectName(QStringLiteral("goal-selector-cancel"));
    parts.cancel->setFlat(true);
    parts.confirm = new QPushButton(appInlineText(context, "确认", "確認", "Confirm"));
    parts.confirm->setObjectName(QStringLiteral("goal-selector-confirm"));
    return parts;
}

// `goals` is copied because makeParts() reads it in the same argument list; the selected ids are
// used once and can be moved.
GoalSelectorDialog::GoalSelectorDialog(QList<Goal> goals, QStringList selectedGoalIds, QWidget* context)
    : GoalSelectorDialog(goals, std::move(selectedGoalIds), context, makeParts(context, goals)) {}

GoalSelectorDialog::GoalSelectorDialog(QList<Goal> goals, QStringList selectedGoalIds, QWidget* context, Parts parts)
    : AppAdaptiveAlertDialog(
          [&] {
              // The header sits outside the scroll area, so the count stays in view while the list
              // moves.
              auto* body = new QWidget;
              auto* layout = new QVBoxLayout(body);
              layout->setContentsMargins(0, 0, 0, 0);
              layout->setSpacing(16);
              layout->addWidget(parts.header);
              layout->addWidget(parts.list);
              AppAdaptiveAlertDialogParams params;
              params.content = body;
              params.actions = {parts.cancel, parts.confirm};
              params.maxWidth = 640;
              params.constraints = AppBoxConstraints{.minWidth = 280, .maxWidth = 640, .maxHeight = 600};
              return params;
          }(),
          context),
      goals_(std::move(goals)),
      selected_(std::move(selectedGoalIds)),
      count_(parts.count) {
    setObjectName(QStringLiteral("goal-selector-dialog"));
    // The cast relies on makeParts() storing a QScrollArea in `list`.
    auto* cells = static_cast<QScrollArea*>(parts.list)->widget();
    for (const Goal& goal : goals_) {
        const QString id = goal.id;
        // The id is captured by value, so the callback does not depend on the loop's reference.
        auto* cell = new GoalSelectorCell(goal.name, [this, id] { toggle(id); });
        cell->setObjectName(QStringLiteral("goal-selector-cell-") + goal.id);
        cells->layout()->addWidget(cell);
        cells_.append(cell);
    }
    connect(parts.cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    // selected_ is read at the click, so the answer holds the latest choice, even an empty one.
    connect(parts.confirm, &QPushButton::clicked, this, [this] { closeAppDialog(this, selected_); });
    sync();
}

// New ids go to the end, so the answer keeps the order of choosing: from [a, b], tapping a twice
// gives [b] and then [b, a]. Removal takes out all copies of a repeated id.
void GoalSelectorDialog::toggle(const QString& goalId) {
    if (selected_.contains(goalId)) {
        selected_.removeAll(goalId);
    } else {
        selected_.append(goalId);
    }
    sync();
}

// The count is the length of selected_, not the number of marked cells: an id passed in without a
// matching goal is counted too, and returned on confirmation.
void GoalSelectorDialog::sync() {
    count_->setText(goalSelectorCountText(this, int(selected_.size())));
    for (int i = 0; i < cells_.size(); ++i) {
        static_cast<GoalSelectorCell*>(cells_[i])->setChosen(selected_.contains(goals_[i].id));
    }
}

// The lists are taken by value and copied into the lambda, so they do not depend on the caller's
// own lists while this coroutine waits.
QCoro::Task<std::optional<QStringList>> showGoalSelectorDialog(QWidget* context, QList<Goal> goals,
                                                               QStringList selectedGoalIds) {
    auto showing = showAppAnchoredDialog(
        context, [context, goals, selectedGoalIds] { return new GoalSelectorDialog(goals, selectedGoalIds, context); });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // No answer means the dialog was closed without confirming, so the caller can leave its
    // selection as it was; an empty list means that nothing was chosen.
    if (!answer) {
        co_return std::nullopt;
    }
    co_return answer->toStringList();
}

}  // namespace verdane
