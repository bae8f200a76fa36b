// The weekly timetable section of the schedule editor: one weekday at a time,
// its times with their plans, and every edit of them.
#include "core/localization/app_inline_text.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/practice/application/practice_calendar_editor_controller.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/presentation/pages/practice_calendar_editor.h"
#include "features/practice/presentation/widgets/calendar_column_grid.h"
#include "features/practice/presentation/widgets/calendar_day_assignments.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <set>

namespace verdane {
namespace {

// Gives one id for each plan, in plan order. A plan without a "planId" adds an empty string rather
// than being dropped, so the list is as long as the list of plans.
QStringList timetablePlanIds(const std::vector<Json>& plans) {
    QStringList ids;
    for (const Json& plan : plans) {
        ids.push_back(practice_json::optionalText(plan, "planId").value_or(QString()));
    }
    return ids;
}

// The button is returned without a parent, and the caller's layout takes it over when it is added.
// The context widget serves only to look up the theme's icon colour.
QToolButton* timetableIconButton(const QWidget* context, char32_t glyph, const QString& tip, const QString& key) {
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIcon(verdaneGlyphIcon(glyph, AppTheme::of(context)->scheme.onSurfaceVariant, 20));
    button->setToolTip(tip);
    // The button shows an icon and no text, so the tooltip text also serves as the name that
    // assistive tools read out.
    button->setAccessibleName(tip);
    return button;
}

// A plan row of the alternate dialog: its tick box, its name on at most two
// lines and a drag handle at the end. The tick is drawn here from the symbol
// font, as the style's own indicator shows nothing under the app's style sheet.
class AlternatePlanRowDelegate : public QStyledItemDelegate {
public:
    // The colour scheme is copied when the delegate is built, so a theme change while the list is
    // open does not reach the rows.
    AlternatePlanRowDelegate(const AppColorScheme& scheme, QObject* parent)
        : QStyledItemDelegate(parent), scheme_(scheme) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Two text lines plus 12 pixels, but never under 48. With a line spacing of 20 the row is
        // 52 high; with 16 the sum is 44, so 48 is used. Painting takes 8 pixels off the height
        // for margins, which still leaves room for both lines.
        return {option.rect.width(), std::max(48, option.fontMetrics.lineSpacing() * 2 + 12)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The same painter goes on to draw other rows, so the font, pen and clip set here must be
        // undone by the restore at the end. Any early return added in between would have to
        // restore it too.
        painter->save();
        if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(option.rect, withAlpha(scheme_.onSurface, 0.04));
        }
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        verdaneGlyphIcon(ticked ? calendar_glyph::checkBox : calendar_glyph::checkBoxBlank,
                         ticked ? scheme_.primary : scheme_.onSurfaceVariant, 24)
            .paint(painter, tickRect(option.rect));
        verdaneGlyphIcon(calendar_glyph::dragIndicator, scheme_.onSurfaceVariant, 24).paint(painter, handleRect(option.rect));
        // The text fills the space between tick box and handle with a gap of about 12 pixels on
        // both sides. In a row 400 wide starting at 0, the box ends at 35, the text starts at 47
        // and is 304 wide, and the handle starts at 363.
        const QRect text(tickRect(option.rect).right() + 12, option.rect.top() + 4,
                         handleRect(option.rect).left() - 12 - tickRect(option.rect).right() - 12, option.rect.height() - 8);
        painter->setFont(option.font);
        painter->setPen(scheme_.onSurface);
        // Word wrap alone would let a long name run over the rows above and below. The clip cuts
        // it at the text area.
        painter->setClipRect(text);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only a release can toggle. Presses and moves are reported as unhandled, so the list can
        // still use them to start a drag.
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        // The tick box and the name toggle the plan; the handle is only for dragging.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The zone that does not toggle starts 8 pixels before the drawn handle, so a near miss
        // does not change the tick. In a row 400 wide the handle starts at 363, and releases from
        // x = 355 onwards are left alone.
        if (at.x() >= handleRect(option.rect).left() - 8) {
            return false;
        }
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The new state goes through the model, not just to the screen, so the list emits
        // itemChanged. The alternate dialog depends on that signal to refresh its order and its
        // apply button.
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    // Painting and hit testing both take their positions from these two helpers. Moving a symbol
    // here moves its click zone as well, so don't repeat the numbers elsewhere.
    static QRect tickRect(const QRect& row) { return {row.left() + 12, row.center().y() - 12, 24, 24}; }
    static QRect handleRect(const QRect& row) { return {row.right() - 36, row.center().y() - 12, 24, 24}; }

private:
    AppColorScheme scheme_;
};

// The working state of the time dialog.
struct TimeDialogState {
    // Minutes since midnight, split by 60 when shown in the time picker: 480 is 08:00 and 495 is
    // 08:15.
    int minute = 480;
    // Empty means a time with no plan. The dialog leaves it empty only when there are no plans to
    // choose from.
    std::optional<QString> planId;
    bool collided = false;
};

}  // namespace

// Swaps the whole list of times of the weekday now selected in the controller; other weekdays are
// not passed in. Adding, editing, removing, alternating and custom allocation all end here.
void PracticeCalendarEditor::replaceDay(CalendarWeek day) {
    const int weekday = controller_->state().weekday;
    const CalendarIdMaker makeId = controller_->idMaker();
    // The callback captures local variables by reference, so this relies on change() running it
    // before it returns. Storing the callback for later would need captures by value.
    controller_->change([&](CalendarWorkingCopy& copy) {
        copy.times = replaceCalendarDay(copy.times, weekday, day, makeId);
    });
}

// Moves an assignment between two positions of the selected weekday. Both positions must be valid
// for that day; the callers ensure this by disabling the up arrow on the first row and the down
// arrow on the last.
void PracticeCalendarEditor::move(int from, int to) {
    const int weekday = controller_->state().weekday;
    const CalendarIdMaker makeId = controller_->idMaker();
    controller_->change([&](CalendarWorkingCopy& copy) {
        copy.times = moveCalendarAssignment(copy.times, weekday, from, to, makeId);
    });
}

// Builds the section afresh from the controller's current state and keeps no widgets for later
// updates. The handlers capture copies or guarded pointers, never the state reference, because
// they run long after this method has returned.
QWidget* PracticeCalendarEditor::timetable() {
    const PracticeCalendarEditorState& state = controller_->state();
    const auto theme = AppTheme::of(this);
    auto* section = new QWidget(sectionHolder_);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* days = new QWidget;
    days->setObjectName(QStringLiteral("calendar-weekdays"));
    // The target width of a weekday card grows with the text scale, so larger text leads to fewer
    // columns instead of squeezed labels.
    const int nominal = int(64 * AppMediaData::of(this).effectiveTextScale());
    // Adding one gap to the width accounts for the last column having no gap after it. At text
    // scale 1, a width of 496 gives 504 / 72 = 7 columns and a width of 300 gives 308 / 72 = 4.
    // The clamp keeps at least one column on very narrow widths and at most one per weekday.
    auto* grid = new CalendarColumnGrid([nominal](int width) { return std::clamp((width + 8) / (nominal + 8), 1, 7); },
                                        8, days);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const CalendarWeek day = calendarDayTimes(state.copy.times, weekday);
        auto* card = new QWidget;
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(2);
        auto* name = new QLabel(dayName(weekday));
        name->setAlignment(Qt::AlignCenter);
        setAppTextStyle(name, AppTextStyle::titleSmall);
        cardColumn->addWidget(name);
        auto* count = new QLabel(QString::number(day.size()) + QLatin1Char(' ') + appInlineText(this, "项", "項", "slots"));
        count->setAlignment(Qt::AlignCenter);
        setAppTextStyle(count, AppTextStyle::bodySmall);
        cardColumn->addWidget(count);
        auto* dots = new QHBoxLayout;
        dots->setSpacing(3);
        dots->addStretch(1);
        // One dot per distinct plan, in the order of first use. Unassigned times count as one more
        // value, because an empty optional equals another empty one: a day with A, B, A and an
        // unassigned time shows three dots.
        std::vector<std::optional<QString>> seen;
        for (const CalendarTimeEntry& time : day) {
            const std::optional<QString> plan = time.planId();
            if (std::find(seen.begin(), seen.end(), plan) == seen.end()) {
                seen.push_back(plan);
                dots->addWidget(dot(plan));
            }
        }
        dots->addStretch(1);
        cardColumn->addLayout(dots);
        const bool selected = weekday == state.weekday;
        auto* surface = new PracticeCardSurface(
            card, {.tint = selected ? std::optional<QColor>(theme->scheme.primary) : std::nullopt,
                   .emphasis = selected,
                   .onTap = [controller = controller_, weekday] {
                       // The selection waits for the next turn of the event loop, so the card's
                       // tap handler has returned before the controller changes state. The handler
                       // captures the controller and not the editor, so it does not need the
                       // editor to exist.
                       QTimer::singleShot(0, controller.get(), [controller, weekday] { controller->selectWeekday(weekday); });
                   },
                   .padding = {6, 8, 6, 8}});
        surface->setObjectName(QStringLiteral("calendar-weekday-%1").arg(weekday));
        grid->addWidget(surface);
    }
    column->addWidget(days);

    // Besides the header count, this list supplies the rows below and decides which buttons are
    // enabled, so all three agree on the same snapshot of the day.
    const CalendarWeek day = calendarDayTimes(state.copy.times, state.weekday);
    auto* header = new QLabel(dayName(state.weekday) + QStringLiteral(" · ") + QString::number(day.size()) +
                              QLatin1Char(' ') + appInlineText(this, "个时间点", "個時間點", "time slots"));
    header->setObjectName(QStringLiteral("calendar-day-header"));
    setAppTextStyle(header, AppTextStyle::titleMedium);
    column->addWidget(header);
    auto* help = new QLabel(appInlineText(this, "只修改这一天。拖动计划或使用上下箭头可调整分配顺序，时间点不变。",
                                          "只修改這一天。拖曳計劃或使用上下箭頭可調整分配順序，時間點不變。",
                                          "Edits affect this weekday only. Drag a plan or use the arrows to reorder "
                                          "assignments; clock times stay fixed."));
    help->setWordWrap(true);
    column->addWidget(help);

    auto* buttons = new QWidget;
    auto* wrap = new AppWrapLayout(8, 8, buttons);
    // Wraps a coroutine as a push button. The enabled flag is worked out while the section is
    // built, so it describes the day as it was then and changes only when the section is built
    // again.
    const auto button = [&](const QString& text, const char* key, bool enabled, std::function<QCoro::Task<>()> run) {
        auto* widget = new QPushButton(text);
        if (key) {
            widget->setObjectName(QString::fromLatin1(key));
        }
        widget->setEnabled(enabled);
        connect(widget, &QPushButton::clicked, this, [run] {
            auto running = run();
            Q_UNUSED(running);
        });
        wrap->addWidget(widget);
    };
    const auto self = QPointer<PracticeCalendarEditor>(this);
    // Needs at least one time to assign and one plan to assign to it.
    button(appInlineText(this, "自定义分配", "自訂分配", "Custom allocation"), "calendar-custom-assignments",
           !day.empty() && !state.copy.plans.empty(), [self] { return self->customAssignments(); });
    button(appInlineText(this, "添加时间点", "新增時間點", "Add time"), "calendar-add-time", true,
           [self] { return self->editTime(std::nullopt); });
    button(appInlineText(this, "复制到其他星期", "複製至其他星期", "Copy to other days"), "calendar-copy-day",
           !day.empty(), [self] { return self->copyDay(); });
    // Alternating makes sense only with two or more plans, so a single plan leaves this disabled.
    button(appInlineText(this, "交替分配", "交替分配", "Alternate plans"), "calendar-alternate",
           !day.empty() && state.copy.plans.size() >= 2, [self] { return self->alternate(); });
    column->addWidget(buttons);

    if (day.empty()) {
        auto* empty = new QLabel(appInlineText(this, "这一天没有安排，可以休息，也可以添加时间点。",
                                               "這一天沒有安排，可以休息，也可以新增時間點。",
                                               "No plans for this day. Keep it free or add a time."));
        empty->setObjectName(QStringLiteral("calendar-day-empty"));
        empty->setWordWrap(true);
        column->addWidget(empty);
    }
    // An empty day skips this loop and shows only the message above.
    for (int index = 0; index < int(day.size()); ++index) {
        column->addWidget(timeRow(day, index));
    }
    auto* footer = new QLabel(appInlineText(this, "每个计划按其项目顺序推进。提前记录、循环与漏记处理在「计划与规则」中设置。",
                                            "每個計劃依其項目順序推進。提前紀錄、循環與漏記處理在「計劃與規則」中設定。",
                                            "Each plan advances in its item order. Set early recording, repetition and "
                                            "missed-item rules in Plans & rules."));
    footer->setWordWrap(true);
    column->addWidget(footer);
    return section;
}

QWidget* PracticeCalendarEditor::timeRow(const CalendarWeek& day, int index) {
    // Copied rather than referenced, since the click handlers below keep the entry after the
    // caller's list has gone.
    const CalendarTimeEntry entry = day[size_t(index)];
    const std::optional<QString> planId = entry.planId();
    const auto self = QPointer<PracticeCalendarEditor>(this);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* time = new QPushButton(calendarClock(entry.minute().value_or(0)));
    time->setObjectName(QStringLiteral("calendar-time-%1").arg(index));
    time->setFlat(true);
    time->setFixedWidth(84);
    connect(time, &QPushButton::clicked, this, [self, entry] {
        if (self) {
            // The coroutine runs up to its first wait and then continues on its own, so the task
            // object may be dropped when the handler ends. The entry is passed by value for the
            // same reason.
            auto editing = self->editTime(entry);
            Q_UNUSED(editing);
        }
    });
    line->addWidget(time);
    auto* assignment = new QPushButton;
    assignment->setObjectName(QStringLiteral("calendar-assignment-%1").arg(index));
    assignment->setFlat(true);
    // A time without a plan and a time whose plan id has no known name both end up at
    // names_.end(). Both show the "unassigned" text, and the colour is looked up without an id, so
    // label and dot always agree.
    const auto name = planId ? names_.find(*planId) : names_.end();
    assignment->setText(name != names_.end() ? name->second
                                             : appInlineText(this, "未分配计划", "未分配計劃", "Unassigned time"));
    assignment->setIcon(verdaneGlyphIcon(0xE061 /* circle */, planColor(name != names_.end() ? planId : std::nullopt), 12));
    assignment->setToolTip(appInlineText(this, "更换计划", "更換計畫", "Change plan"));
    connect(assignment, &QPushButton::clicked, this, [self, entry] {
        if (self) {
            auto editing = self->editTime(entry);
            Q_UNUSED(editing);
        }
    });
    line->addWidget(assignment, 1);
    auto* up = timetableIconButton(this, calendar_glyph::arrowUp, appInlineText(this, "向前调整", "向前調整", "Move earlier"),
                                   QStringLiteral("calendar-up-%1").arg(index));
    // The first row has no earlier position. This check keeps the deferred move from ever asking
    // for position -1.
    up->setEnabled(index > 0);
    connect(up, &QToolButton::clicked, this, [self, index] {
        if (self) {
            // Deferred so that the button's click handler is finished before the timetable
            // changes. With the editor as context object, the call is dropped if the editor is
            // destroyed first.
            QTimer::singleShot(0, self, [self, index] { self->move(index, index - 1); });
        }
    });
    auto* down = timetableIconButton(this, calendar_glyph::arrowDown, appInlineText(this, "向后调整", "向後調整", "Move later"),
                                     QStringLiteral("calendar-down-%1").arg(index));
    // The last row has no later position: with three times, the arrow works on rows 0 and 1 and is
    // disabled on row 2.
    down->setEnabled(index + 1 < int(day.size()));
    connect(down, &QToolButton::clicked, this, [self, index] {
        if (self) {
            QTimer::singleShot(0, self, [self, index] { self->move(index, index + 1); });
        }
    });
    auto* remove = timetableIconButton(this, calendar_glyph::close, appInlineText(this, "移除时间点", "移除時間點", "Remove time"),
                                       QStringLiteral("calendar-remove-%1").arg(index));
    connect(remove, &QToolButton::clicked, this, [self, day, index] {
        if (!self) {
            return;
        }
        // The day captured by the handler is constant, so the entry is erased from a copy. The
        // index belongs to that captured day, not to the controller's present state, so the two
        // must be used together.
        CalendarWeek rest = day;
        rest.erase(rest.begin() + index);
        QTimer::singleShot(0, self, [self, rest] { self->replaceDay(rest); });
    });
    line->addWidget(up);
    line->addWidget(down);
    line->addWidget(remove);
    auto* card = new PracticeCardSurface(row, {.padding = {8, 4, 8, 4}});
    // Named by weekday and entry id, unlike the row's buttons, which are named by position. The
    // card can therefore be found by its entry even when its position changes.
    card->setObjectName(QStringLiteral("day-%1-%2")
                            .arg(controller_->state().weekday)
                            .arg(entry.id().value_or(QString())));
    return card;
}

// Adds a time when the entry is empty and otherwise edits the given one. What the dialog needs is
// gathered before the wait, and the working copy is changed only after a confirm, so cancelling
// leaves the day untouched.
QCoro::Task<> PracticeCalendarEditor::editTime(std::optional<CalendarTimeEntry> entry) {
    const auto self = QPointer<PracticeCalendarEditor>(this);
    const CalendarWeek day = calendarDayTimes(controller_->state().copy.times, controller_->state().weekday);
    const QStringList planIds = timetablePlanIds(controller_->state().copy.plans);
    // Shared, because the dialog's handlers write to it while the coroutine reads it after the
    // dialog has closed. A plain local reference would tie the handlers to the coroutine's frame.
    auto working = std::make_shared<TimeDialogState>();
    working->minute = entry ? entry->minute().value_or(480) : nextFreeCalendarMinute(day);
    working->planId = entry ? entry->planId() : std::nullopt;
    // A new time, or one without a plan, starts with the first plan selected. Confirming without
    // touching the choices therefore assigns that plan.
    if (!working->planId && !planIds.isEmpty()) {
        working->planId = planIds.front();
    }
    const std::optional<QString> editedId = entry ? entry->id() : std::nullopt;
    const QString title = dayName(controller_->state().weekday) + QStringLiteral(" · ") +
                          (entry ? appInlineText(this, "编辑时间点", "編輯時間點", "Edit time")
                                 : appInlineText(this, "添加时间点", "新增時間點", "Add time"));
    auto showing = showAppAnchoredDialog(this, [self, working, planIds, day, editedId, title]() -> QWidget* {
        auto* content = new QWidget;
        content->setFixedWidth(420);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* clock = new QPushButton(calendarClock(working->minute));
        clock->setObjectName(QStringLiteral("calendar-time-pick"));
        column->addWidget(clock);
        column->addWidget(new QLabel(appInlineText(self, "这个时间安排哪个计划？", "這個時間安排哪個計劃？",
                                                   "Which plan goes here?")));
        if (planIds.isEmpty()) {
            column->addWidget(new QLabel(appInlineText(self, "未分配计划", "未分配計劃", "Unassigned time")));
        }
        std::vector<std::pair<QString, AppSelectionButton*>> choices;
        // Each choice has to clear the others, including those created later in the loop, so all
        // handlers share one list that is still being filled when the first of them is made.
        auto buttons = std::make_shared<std::vector<std::pair<QString, AppSelectionButton*>>>();
        for (const QString& planId : planIds) {
            const auto name = self->names().find(planId);
            auto* choice = new AppSelectionButton(name != self->names().end() ? name->second : QString(),
                                                  working->planId == planId, [working, buttons, planId] {
                                                      working->planId = planId;
                                                      for (auto& [id, button] : *buttons) {
                                                          // Runs over every button so that exactly the clicked
                                                          // plan is shown as selected, giving radio button
                                                          // behaviour.
                                                          button->setSelected(id == planId);
                                                      }
                                                  },
                                                  2);
            choice->setObjectName(QStringLiteral("calendar-time-plan-") + planId);
            buttons->emplace_back(planId, choice);
            column->addWidget(choice);
        }
        auto* collision = new QLabel(appInlineText(self, "这个时间已有安排，请选择其他时间。", "這個時間已有安排，請選擇其他時間。",
                                                   "This time is already occupied. Choose another time."));
        collision->setObjectName(QStringLiteral("calendar-time-collision"));
        collision->setWordWrap(true);
        collision->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(self)->scheme.error.name()));
        // Stays hidden until a confirm finds the time taken, and is hidden again once another time
        // is picked.
        collision->hide();
        column->addWidget(collision);
        QObject::connect(clock, &QPushButton::clicked, clock, [clock, collision, working] {
            // The lambda takes everything as parameters and captures nothing. The closure object
            // is gone at the end of this statement, while parameters are copied into the
            // coroutine's frame and survive the wait for the picker.
            auto picking = [](QPushButton* button, QLabel* error, std::shared_ptr<TimeDialogState> state) -> QCoro::Task<> {
                const auto guard = QPointer<QPushButton>(button);
                auto asking = showAppAdaptiveTimePicker(button, QTime(state->minute / 60, state->minute % 60));
                const std::optional<QTime> picked = co_await std::move(asking);
                // The time dialog may close while the picker is open. The label lives in the same
                // dialog as the button, so the guard on the button covers both.
                if (guard && picked) {
                    // The reverse of the split above: 09:30 becomes 9 * 60 + 30 = 570.
                    state->minute = picked->hour() * 60 + picked->minute();
                    button->setText(calendarClock(state->minute));
                    error->hide();
                }
            }(clock, collision, working);
            Q_UNUSED(picking);
        });
        auto* cancel = new QPushButton(appInlineText(self, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(appInlineText(self, "确认", "確認", "Confirm"));
        confirm->setObjectName(QStringLiteral("calendar-dialog-confirm"));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(title);
        params.content = content;
        params.actions = {cancel, confirm};
        params.scrollable = true;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("calendar-time-dialog"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, collision, working, day, editedId] {
            // The edited entry is left out, so confirming it with its old time is no collision. An
            // entry without a minute counts as -1, which no picked time can equal. With another
            // entry at 540, picking 09:00 shows the message and keeps the dialog open.
            const bool taken = std::any_of(day.begin(), day.end(), [&](const CalendarTimeEntry& other) {
                return other.id() != editedId && other.minute().value_or(-1) == working->minute;
            });
            if (taken) {
                collision->show();
                return;
            }
            closeAppDialog(dialog, true);
        });
        return dialog;
    });
    // The answer only tells confirm from cancel; its value is not read. The chosen time and plan
    // come from the shared state. The editor may have been destroyed during the wait, so it is
    // checked before any member is used.
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!self || !answer) {
        co_return;
    }
    CalendarWeek next;
    for (const CalendarTimeEntry& each : day) {
        // When adding there is no edited id, so every existing entry is kept. When editing, the
        // old entry is left out here and its replacement is appended below.
        if (!editedId || each.id() != editedId) {
            next.push_back(each);
        }
    }
    // The dialog's time replaces the edited entry as a whole.
    next.push_back(CalendarTimeEntry::created(editedId.value_or(controller_->idMaker()()), working->minute,
                                              working->planId));
    replaceDay(std::move(next));
}

// Copies the selected weekday over other weekdays chosen in a dialog. The list read at the start
// only supplies the count in the lead text.
QCoro::Task<> PracticeCalendarEditor::copyDay() {
    const auto self = QPointer<PracticeCalendarEditor>(this);
    const int selected = controller_->state().weekday;
    const CalendarWeek day = calendarDayTimes(controller_->state().copy.times, selected);
    auto chosen = std::make_shared<std::vector<int>>();
    // The first arg() fills %1 with the weekday's name and the second fills %2 with the count, so
    // a translation may place them in either order as long as it keeps these numbers.
    const QString lead = AppLocalizations::of(this).pick(
        QStringLiteral("将%1的 %2 个时间点和计划分配复制到："), QStringLiteral("將%1的 %2 個時間點和計劃分配複製到："),
        QStringLiteral("Copy %1 (%2 slots and assignments) to:")).arg(dayName(selected)).arg(day.size());
    auto showing = showAppAnchoredDialog(this, [self, selected, chosen, lead]() -> QWidget* {
        auto* content = new QWidget;
        content->setFixedWidth(420);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* leadLabel = new QLabel(lead);
        leadLabel->setWordWrap(true);
        column->addWidget(leadLabel);
        auto* chips = new QWidget;
        auto* wrap = new AppWrapLayout(8, 8, chips);
        // Created before the chips because their handlers capture it. It starts disabled, as no
        // weekday is chosen yet.
        auto* apply = new QPushButton(appInlineText(self, "应用到所选日期", "套用至所選日期", "Apply to selected days"));
        apply->setObjectName(QStringLiteral("calendar-copy-apply"));
        apply->setEnabled(false);
        for (int weekday = 1; weekday <= 7; ++weekday) {
            if (weekday == selected) {
                continue;
            }
            // A filter chip: the theme's checked look marks a chosen weekday.
            auto* chip = new QPushButton(self->dayName(weekday));
            chip->setObjectName(QStringLiteral("calendar-copy-day-%1").arg(weekday));
            chip->setCheckable(true);
            chip->setProperty("buttonRole", QStringLiteral("outlined"));
            chip->setCursor(Qt::PointingHandCursor);
            // Each chip adds its weekday when switched on and removes it when switched off, so a
            // weekday is listed at most once. Choosing 3 and 5 and then clearing 3 leaves only 5;
            // clearing 5 as well disables the apply button again.
            QObject::connect(chip, &QPushButton::toggled, chip, [chosen, weekday, apply](bool on) {
                if (on) {
                    chosen->push_back(weekday);
                } else {
                    std::erase(*chosen, weekday);
                }
                apply->setEnabled(!chosen->empty());
            });
            wrap->addWidget(chip);
        }
        column->addWidget(chips);
        auto* note = new QLabel(appInlineText(self, "仅替换选中日期的未来安排。已开放、已完成和待补记的记录保留；点击底部保存后生效。",
                                              "僅取代所選日期的未來安排。已開放、已完成和待補記的紀錄保留；點擊底部儲存後生效。",
                                              "Replaces future rules for selected weekdays only. Open, completed and "
                                              "missed records remain. Nothing changes until you save."));
        note->setWordWrap(true);
        column->addWidget(note);
        auto* cancel = new QPushButton(appInlineText(self, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(appInlineText(self, "复制这一天的安排", "複製這一天的安排", "Copy this day"));
        params.content = content;
        params.actions = {cancel, apply};
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("calendar-copy-dialog"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(apply, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!self || !answer) {
        co_return;
    }
    // Read again after the wait, so the copy uses the times as they stand now. The weekday is the
    // one selected when the dialog opened, matching the name in its text.
    const CalendarWeek source = calendarDayTimes(controller_->state().copy.times, selected);
    const CalendarIdMaker makeId = controller_->idMaker();
    // All chosen weekdays are replaced within a single change() call, so the controller sees one
    // edit and not one per day. Each pass works on the result of the one before.
    controller_->change([&](CalendarWorkingCopy& copy) {
        for (const int weekday : *chosen) {
            copy.times = replaceCalendarDay(copy.times, weekday, source, makeId);
        }
    });
}

// Fills the day's times with a repeating sequence of plans. The dialog only maintains the order
// and the ticks; the sequence is put together from them after a confirm.
QCoro::Task<> PracticeCalendarEditor::alternate() {
    const auto self = QPointer<PracticeCalendarEditor>(this);
    const int weekday = controller_->state().weekday;
    auto order = std::make_shared<QStringList>(timetablePlanIds(controller_->state().copy.plans));
    // Every plan starts ticked, matching the check state given to the rows, so applying at once
    // uses all plans in their existing order.
    auto ticked = std::make_shared<std::set<QString>>(order->begin(), order->end());
    const QString title = appInlineText(this, "交替分配 · ", "交替分配 · ", "Alternate plans · ") + dayName(weekday);
    auto showing = showAppAnchoredDialog(this, [self, order, ticked, title]() -> QWidget* {
        auto* content = new QWidget;
        content->setFixedSize(460, 320);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(appInlineText(self, "勾选计划并拖动排序，按这个顺序循环填入当天的时间点。",
                                              "勾選計劃並拖曳排序，依這個順序循環填入當天的時間點。",
                                              "Choose plans and drag to set their order. Repeat this sequence through "
                                              "this day’s time slots."));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("calendar-alternate-list"));
        list->setDragDropMode(QAbstractItemView::InternalMove);
        list->setMouseTracking(true);
        list->setItemDelegate(new AlternatePlanRowDelegate(AppTheme::of(self)->scheme, list));
        auto* apply = new QPushButton(appInlineText(self, "应用到当天", "套用至當天", "Apply to this day"));
        apply->setObjectName(QStringLiteral("calendar-alternate-apply"));
        for (const QString& planId : *order) {
            const auto name = self->names().find(planId);
            auto* item = new QListWidgetItem(name != self->names().end() ? name->second : QString());
            // The row shows the name, which can be empty or shared by two plans, so the id is
            // stored beside it and is what gets read back.
            item->setData(Qt::UserRole, planId);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            item->setCheckState(Qt::Checked);
            list->addItem(item);
        }
        // Rebuilds both collections from the rows instead of tracking single changes, so ticking
        // and dragging can share one handler. The order also holds the unticked plans; they are
        // filtered out only after the dialog closes.
        const auto sync = [list, order, ticked, apply] {
            order->clear();
            ticked->clear();
            for (int row = 0; row < list->count(); ++row) {
                const QString id = list->item(row)->data(Qt::UserRole).toString();
                order->push_back(id);
                if (list->item(row)->checkState() == Qt::Checked) {
                    ticked->insert(id);
                }
            }
            // At least one tick is required, which guarantees that the sequence built after a
            // confirm is not empty.
            apply->setEnabled(!ticked->empty());
        };
        // Connected only after the rows are filled in, because the handler clears the very list of
        // ids that the loop above walks through.
        QObject::connect(list, &QListWidget::itemChanged, list, sync);
        QObject::connect(list->model(), &QAbstractItemModel::rowsMoved, list, sync);
        column->addWidget(list, 1);
        auto* cancel = new QPushButton(appInlineText(self, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(title);
        params.content = content;
        params.actions = {cancel, apply};
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("calendar-alternate-dialog"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(apply, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!self || !answer) {
        co_return;
    }
    QStringList cycle;
    // Walks the dragged order and keeps the ticked ids, since the set alone has lost the order.
    // With rows B, A, C and A unticked, the sequence is B, C.
    for (const QString& id : *order) {
        if (ticked->contains(id)) {
            cycle.push_back(id);
        }
    }
    replaceDay(alternateCalendarDay(calendarDayTimes(controller_->state().copy.times, weekday), cycle));
}

// Leaves the editing to a separate dialog that receives the day and the plans and returns a
// complete new day.
QCoro::Task<> PracticeCalendarEditor::customAssignments() {
    const auto self = QPointer<PracticeCalendarEditor>(this);
    const int weekday = controller_->state().weekday;
    // Pairs of id and name in plan order. A plan without a known name is kept with an empty one,
    // so it can still be assigned.
    std::vector<std::pair<QString, QString>> plans;
    for (const QString& planId : timetablePlanIds(controller_->state().copy.plans)) {
        const auto name = names_.find(planId);
        plans.emplace_back(planId, name != names_.end() ? name->second : QString());
    }
    auto showing = showCalendarDayAssignments(this, dayName(weekday),
                                              calendarDayTimes(controller_->state().copy.times, weekday), plans);
    const std::optional<CalendarWeek> rows = co_await std::move(showing);
    // No result means the dialog was left without applying, and the day stays as it is. A result
    // replaces the whole day rather than being merged into it.
    if (self && rows) {
        replaceDay(*rows);
    }
}

}  // namespace verdane
