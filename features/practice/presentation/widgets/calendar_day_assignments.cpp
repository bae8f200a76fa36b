/*
 * Shows a dialog with one card for each time of a day and a button for each plan on it, then waits
 * for the answer. Choices are written at once to a shared working copy, not to the caller's week.
 * The dialog's answer therefore only tells whether to use that copy: applying returns it,
 * cancelling drops it.
 */
#include "features/practice/presentation/widgets/calendar_day_assignments.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/practice/domain/calendar_editor_rules.h"
#include "features/practice/presentation/widgets/practice_action_button_style.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace verdane {
namespace {

// The rows' copies and the buttons that show their plans.
struct DayAssignmentRows {
    // Both vectors use the same row index: buttons[i] holds the plan ids and buttons for rows[i].
    CalendarWeek rows;
    std::vector<std::vector<std::pair<QString, AppSelectionButton*>>> buttons;

    // Stores the plan and then sets every button of the row by comparing ids, so the previous
    // choice is cleared without being remembered. Other rows are untouched. `row` must be below
    // the size of both vectors.
    void choose(size_t row, const QString& planId) {
        rows[row] = rows[row].withPlan(planId);
        for (auto& [id, button] : buttons[row]) {
            button->setSelected(id == planId);
        }
    }
};

}  // namespace

QCoro::Task<std::optional<CalendarWeek>> showCalendarDayAssignments(QWidget* context, QString dayName,
                                                                   CalendarWeek dayTimes,
                                                                   std::vector<std::pair<QString, QString>> plans) {
    // Shared by this coroutine and the button callbacks, so the copy is still there for the return
    // after the dialog has gone. The buttons are held as plain pointers and owned by their
    // widgets, so the callbacks' share in the state forms no ownership cycle.
    auto state = std::make_shared<DayAssignmentRows>();
    state->rows = dayTimes;
    // The context is held weakly because it may be destroyed before the builder runs; the texts
    // are then empty and the apply button keeps its default style.
    auto showing = showAppAnchoredDialog(context, [context = QPointer<QWidget>(context), dayName, plans, state] {
        auto* content = new QWidget;
        content->setMinimumWidth(680);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto* intro = new QLabel(
            context ? appInlineText(context,
                                    "逐个时间点选择计划，可以连续安排同一个计划，也可以自由穿插。这里只修改当天，其他曜日保持不变。",
                                    "逐個時間點選擇計畫，可以連續安排同一個計畫，也可以自由穿插。這裡只修改當天，其他星期保持不變。",
                                    "Choose a plan for each time slot. Repeat a plan in consecutive slots or mix plans "
                                    "freely. Only this weekday changes; other days stay as they are.")
                    : QString());
        intro->setWordWrap(true);
        column->addWidget(intro);
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("calendar-custom-assignment-list"));
        auto* rowsLayout = new QVBoxLayout(list);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(10);
        // Must come before the loop, which indexes buttons[row] while adding to it.
        state->buttons.resize(state->rows.size());
        for (size_t row = 0; row < state->rows.size(); ++row) {
            auto* card = new QWidget;
            auto* cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(0, 0, 0, 0);
            cardColumn->setSpacing(10);
            // Rows are numbered from 1 for the reader but from 0 in the object names and in
            // choose(). An entry without a minute is shown as minute 0.
            cardColumn->addWidget(new QLabel(QStringLiteral("%1 · %2").arg(row + 1).arg(
                calendarClock(state->rows[row].minute().value_or(0)))));
            auto* choices = new QWidget;
            auto* wrap = new AppWrapLayout(8, 8, choices);
            // An entry without a plan, or with one that is not in `plans`, starts with no button
            // selected.
            const std::optional<QString> current = state->rows[row].planId();
            for (const auto& [planId, name] : plans) {
                auto* button = new AppSelectionButton(name, current == planId,
                                                      [state, row, planId = planId] { state->choose(row, planId); }, 2);
                button->setObjectName(QStringLiteral("calendar-custom-assignment-%1-%2").arg(row).arg(planId));
                state->buttons[row].emplace_back(planId, button);
                wrap->addWidget(button);
            }
            cardColumn->addWidget(choices);
            rowsLayout->addWidget(new PracticeCardSurface(card, {}));
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        // Measured after all rows are in, or the hint would be too small. A list of 200 asks for
        // at least 208 and a list of 900 for 420, with the rest reached by scrolling.
        scroll->setMinimumHeight(std::min(420, list->sizeHint().height() + 8));
        column->addWidget(scroll, 1);

        auto* cancel = new QPushButton(context ? appInlineText(context, "取消", "取消", "Cancel") : QString());
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        auto* apply = new QPushButton(context ? appInlineText(context, "应用到当天", "套用至當天", "Apply to this day")
                                              : QString());
        apply->setObjectName(QStringLiteral("calendar-custom-assignment-apply"));
        if (context) {
            practiceActionButtonStyle(context).applyTo(apply);
        }
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(
            (context ? appInlineText(context, "自定义分配", "自訂分配", "Custom allocation") : QString()) +
            QStringLiteral(" · ") + dayName);
        params.content = content;
        params.actions = {cancel, apply};
        params.maxWidth = 760;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("calendar-day-assignments"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        // The value only marks the dialog as confirmed; the chosen plans are already in the state.
        QObject::connect(apply, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Only the presence of an answer is tested, not its value. Choices made before cancelling are
    // lost with the state.
    if (!answer) {
        co_return std::nullopt;
    }
    co_return state->rows;
}

}  // namespace verdane
