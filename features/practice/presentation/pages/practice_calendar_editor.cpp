/*
 * Edits the weekly practice schedule in three sections: the timetable, the rules and a preview.
 * The controller holds the state; the listener set in the constructor turns a change of state into
 * a render(), or into closing the page once the schedule is saved. render() updates the fixed save
 * bar and then builds the section in view anew. Since that rebuild removes the widgets that were
 * clicked, the tabs and the preview's day buttons hand their calls to the next turn of the event
 * loop. Leaving goes through back(), which asks first unless the controller allows leaving at
 * once.
 */
#include "features/practice/presentation/pages/practice_calendar_editor.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/practice/application/practice_calendar_editor_controller.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/calendar_column_grid.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_page_frame.h"
#include "features/practice/presentation/widgets/calendar_text.h"
#include "features/practice/presentation/widgets/practice_action_button_style.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_failure_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

class CalendarPlanDot : public QWidget {
public:
    explicit CalendarPlanDot(QColor color) : color_(std::move(color)) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

// True comes only from the confirm button. The cancel button and a dialog closed without an answer
// both give false, so a caller may take true as clear consent.
QCoro::Task<bool> askEditorQuestion(QWidget* context, QString title, QString text, QString no, QString yes) {
    auto showing = showAppAnchoredDialog(context, [title, text, no, yes] {
        auto* cancel = new QPushButton(no);
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(yes);
        confirm->setObjectName(QStringLiteral("calendar-dialog-confirm"));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(title);
        if (!text.isEmpty()) {
            auto* label = new QLabel(text);
            label->setWordWrap(true);
            params.content = label;
        }
        params.actions = {cancel, confirm};
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("calendar-editor-question"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

// True means leave in both forms. With unconfirmed set, the question says that the schedule is
// retained; otherwise it asks whether to discard the edits. The editor comes as a weak pointer
// because it may be gone by the time the controller asks, and the answer is then no.
QCoro::Task<bool> askEditorLeave(QPointer<QWidget> editor, bool unconfirmed) {
    if (!editor) {
        co_return false;
    }
    auto asking =
        unconfirmed
            ? askEditorQuestion(editor, appInlineText(editor, "暂时离开？", "暫時離開？", "Leave for now?"),
                                appInlineText(editor, "安排已保留，联网后会自动确认保存结果。",
                                              "安排已保留，連線後會自動確認儲存結果。",
                                              "Your schedule is retained. Its save will be confirmed automatically "
                                              "when connected."),
                                appInlineText(editor, "继续编辑", "繼續編輯", "Keep editing"),
                                appInlineText(editor, "返回", "返回", "Go back"))
            : askEditorQuestion(editor, appInlineText(editor, "放弃未保存的安排？", "放棄未儲存的安排？",
                                                      "Discard unsaved schedule?"),
                                QString(), appInlineText(editor, "继续编辑", "繼續編輯", "Keep editing"),
                                appInlineText(editor, "放弃", "放棄", "Discard"));
    co_return co_await std::move(asking);
}

// A task that answers no without asking. The callback for reviewConflict() has to return a task in
// each branch, also when the editor is gone and no dialog can be shown.
QCoro::Task<bool> askEditorNo() { co_return false; }

// A slot without a time counts as time 0, so it still gets a row in the preview.
qint64 editorSlotTime(const Json& slot) { return practice_json::optionalInteger(slot, "scheduledAt").value_or(0); }

std::optional<QString> editorSlotPlan(const Json& slot) { return practice_json::optionalText(slot, "planId"); }

}  // namespace

PracticeCalendarEditor::PracticeCalendarEditor(ProviderContainer& container, PracticeCalendar calendar,
                                               CalendarIdMaker makeId, QWidget* parent)
    : QWidget(parent), container_(container),
      controller_(std::make_shared<PracticeCalendarEditorController>(container, calendar, std::move(makeId))),
      names_(calendarPlanNames(calendar.activePlans())) {
    setObjectName(QStringLiteral("practice-calendar-editor"));
    frame_ = new CalendarPageFrame(1100, [this] { render(); });
    // The save bar is built once here and set as the footer, outside the frame's body, so clearing
    // the body on a redraw leaves the notice and the button in place.
    auto* saveBar = new QWidget;
    auto* saveLayout = new QVBoxLayout(saveBar);
    saveLayout->setContentsMargins(16, 8, 16, 16);
    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("calendar-notice"));
    notice_->setWordWrap(true);
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("calendar-save"));
    save_->setProperty("buttonRole", QStringLiteral("filled"));
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] {
        // After a conflict the button does not simply save: the controller gets a question to put
        // to the user, because going on replaces what another device has stored. Without a
        // conflict it saves at once.
        if (controller_->state().conflict) {
            auto reviewing = controller_->reviewConflict([guard = QPointer<PracticeCalendarEditor>(this)]() {
                if (!guard) {
                    return askEditorNo();
                }
                return askEditorQuestion(
                    guard, appInlineText(guard, "以当前填写重新保存？", "以目前填寫重新儲存？",
                                         "Save these changes over the latest schedule?"),
                    appInlineText(guard,
                                  "另一设备修改过时间安排。继续会以这里填写的未来安排替换最新配置；已完成和已经开放的项目仍会保留。",
                                  "另一裝置修改過時間安排。繼續會以這裡填寫的未來安排取代最新設定；已完成和已開放的項目仍會保留。",
                                  "Another device changed the schedule. Continuing replaces its future rules with these "
                                  "changes. Completed and already-open items remain intact."),
                    appInlineText(guard, "取消", "取消", "Cancel"), appInlineText(guard, "继续", "繼續", "Continue"));
            });
            Q_UNUSED(reviewing);
        } else {
            auto saving = controller_->save();
            Q_UNUSED(saving);
        }
    });
    saveLayout->addWidget(notice_);
    saveLayout->addWidget(save_);
    frame_->setFooter(saveBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // A saved state goes straight to closing, with no last redraw. Every other change redraws the
    // page.
    controller_->listen(this, [this](const PracticeCalendarEditorState& state) {
        if (state.saved) {
            closeAfterFrame();
            return;
        }
        render();
    });
    render();
    // The draft is restored only after the constructor has returned and the event loop runs. The
    // editor is the timer's context, so nothing happens if it is destroyed first; the captured
    // pointer keeps the controller alive for the call.
    QTimer::singleShot(0, this, [controller = controller_] {
        auto restoring = controller->restoreDraft();
        Q_UNUSED(restoring);
    });
}

// Queued calls and tab callbacks may still share the controller, so its life need not end with the
// editor. dispose() tells it that the editor is gone.
PracticeCalendarEditor::~PracticeCalendarEditor() { controller_->dispose(); }

// Callers may be in the middle of a state callback or a key event of this widget, so the route is
// closed on the next turn of the event loop. closing_ keeps a second call, such as a saved state
// after an accepted leave, from queuing another close.
void PracticeCalendarEditor::closeAfterFrame() {
    if (closing_) {
        return;
    }
    closing_ = true;
    QTimer::singleShot(0, this, [this] {
        if (AppPageRoute* route = AppPageRoute::of(this)) {
            route->close();
        }
    });
}

void PracticeCalendarEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        auto leaving = back();
        Q_UNUSED(leaving);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The colour follows the plan's place among the active plans, counted from 0, and repeats after
// five: the second and the seventh plan, at 1 and 6, share one. A missing or unknown plan keeps
// index 0 and so gets the theme's primary colour, like the first plan. Reordering the active plans
// changes the colours.
QColor PracticeCalendarEditor::planColor(const std::optional<QString>& planId) const {
    const std::vector<PracticePlan> plans = controller_->calendar().activePlans();
    int index = 0;
    for (int i = 0; i < int(plans.size()); ++i) {
        if (planId && plans[size_t(i)].id() == *planId) {
            index = i;
            break;
        }
    }
    switch (index % 5) {
        case 1:
            return QColor(0x46, 0x7D, 0x9C);
        case 2:
            return QColor(0xA5, 0x6E, 0x39);
        case 3:
            return QColor(0x8B, 0x68, 0xA5);
        case 4:
            return QColor(0x98, 0x82, 0x35);
        default:
            return AppTheme::of(this)->scheme.primary;
    }
}

QWidget* PracticeCalendarEditor::dot(const std::optional<QString>& planId) const {
    return new CalendarPlanDot(planColor(planId));
}

// 1 January 2024 was a Monday, so weekday 1 to 7 serves directly as the day of that month: 3 gives
// Wednesday. The locale of the app's texts supplies the short name.
QString PracticeCalendarEditor::dayName(int weekday) const {
    return AppLocalizations::of(this).locale().toQLocale().toString(QDate(2024, 1, weekday), QStringLiteral("ddd"));
}

QString PracticeCalendarEditor::noticeText() const {
    const std::optional<PracticeCalendarEditorNotice>& notice = controller_->state().notice;
    if (!notice) {
        return QString();
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    using Kind = PracticeCalendarEditorNotice::Kind;
    switch (notice->kind) {
        case Kind::validation:
            return calendarValidationText(texts, notice->validation).value_or(QString());
        case Kind::legacyPlans:
            return appInlineText(this, "请先完成或结束旧计划，原记录会保留。", "請先完成或結束舊計劃，原紀錄會保留。",
                                 "Finish or end the old plan first. Its records will be retained.");
        case Kind::refusal:
            return practiceCalendarFailureText(this, notice->error);
        case Kind::saveFailed:
            return appInlineText(this, "保存暂未完成，填写内容已保留，请重试。", "儲存暫未完成，填寫內容已保留，請重試。",
                                 "Could not save. Your changes are retained. Please retry.");
        case Kind::previewFailed:
            return appInlineText(this, "暂时无法预览，请稍后重试。", "暫時無法預覽，請稍後重試。",
                                 "Preview is unavailable. Please retry.");
        case Kind::draftRestored:
            return appInlineText(this, "已恢复上次尚未确认保存的安排。", "已恢復上次尚未確認儲存的安排。",
                                 "Restored your last unconfirmed schedule.");
        case Kind::unreadable:
            return appInlineText(this, "暂时无法读取最新安排，请联网后重试。", "暫時無法讀取最新安排，請連線後重試。",
                                 "Unable to read the latest schedule. Reconnect and retry.");
    }
    return QString();
}

// Returns whether the editor is being left. With mayLeave() true it closes without a question;
// otherwise the controller is given the question and its answer decides. The app bar's back action
// and Escape both come through here.
QCoro::Task<bool> PracticeCalendarEditor::back() {
    const auto self = QPointer<PracticeCalendarEditor>(this);
    if (controller_->mayLeave()) {
        closeAfterFrame();
        co_return true;
    }
    // Read before the wait and captured by value, so the wording fits the state at the time of the
    // request to leave.
    const bool unconfirmed = controller_->state().unconfirmed;
    auto leaving = controller_->back([self, unconfirmed] { return askEditorLeave(QPointer<QWidget>(self.data()), unconfirmed); });
    const bool leave = co_await std::move(leaving);
    if (self && leave) {
        closeAfterFrame();
    }
    co_return leave;
}

void PracticeCalendarEditor::render() {
    const PracticeCalendarEditorState& state = controller_->state();
    const auto theme = AppTheme::of(this);
    practiceActionButtonStyle(this).applyTo(save_);
    notice_->setText(noticeText());
    notice_->setVisible(!notice_->text().isEmpty());
    notice_->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
    // Unconfirmed is tested before busy, so a retry that is under way still reads Retry save, only
    // disabled. The icon follows the same flag.
    save_->setText(state.unconfirmed ? appInlineText(this, "重试保存", "重試儲存", "Retry save")
                   : state.busy      ? appInlineText(this, "正在处理…", "正在處理…", "Working…")
                                     : appInlineText(this, "保存安排", "儲存安排", "Save schedule"));
    save_->setIcon(verdaneGlyphIcon(state.unconfirmed ? calendar_glyph::refresh : calendar_glyph::check,
                                    theme->scheme.onPrimary));
    save_->setEnabled(!state.busy);
    // With keepSection_ set, only the save bar is brought up to date. The widgets of the section
    // stay, and with them what rebuilding would lose, such as focus and the cursor in a field.
    if (keepSection_) {
        return;
    }

    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "每周时间安排", "每週時間安排", "Weekly schedule");
    bar.route = AppBarRoute{true, [guard = QPointer<PracticeCalendarEditor>(this)] {
                                if (guard) {
                                    auto leaving = guard->back();
                                    Q_UNUSED(leaving);
                                }
                            }};
    frame_->setAppBar(std::move(bar));
    frame_->clearBody();
    QVBoxLayout* layout = frame_->body();
    sectionHolder_ = frame_->bodyWidget();
    auto* intro = new QLabel(appInlineText(this, "先选星期，再为时间点分配计划。每个时间点只属于一个计划。",
                                           "先選星期，再為時間點分配計劃。每個時間點只屬於一個計劃。",
                                           "Choose a weekday, then assign a plan to each time. One plan per slot."),
                             sectionHolder_);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new CalendarSectionTabs(
        {appInlineText(this, "每周时间表", "每週時間表", "Timetable"),
         appInlineText(this, "计划与规则", "計劃與規則", "Plans & rules"),
         appInlineText(this, "安排预览", "安排預覽", "Preview")},
        state.sectionIndex,
        [controller = controller_](int index) {
            // A new section index leads to render(), which clears the tabs whose click is still
            // being handled. The zero timer lets that click finish first.
            QTimer::singleShot(0, controller.get(), [controller, index] { controller->selectSection(index); });
        },
        QStringLiteral("calendar-section"), sectionHolder_));
    // Only the section in view is built. Switching tabs builds the next one from the state, so an
    // edit must be in the controller, not just in a widget, to survive.
    QWidget* section = state.sectionIndex == 0   ? timetable()
                       : state.sectionIndex == 1 ? rules()
                                                 : previewWidgets();
    section->setObjectName(QStringLiteral("calendar-section-body-%1").arg(state.sectionIndex));
    // Disabling the section disables all its children at once. The tabs lie outside it, so the
    // user can still look at the other sections while the state is locked.
    section->setEnabled(!state.locked());
    layout->addWidget(section);
    layout->addStretch(1);
}

// Draws two things from two sources: the week as edited now, from state.copy, and below it the
// slots that a check returned, from state.previewSlots. The first is there at once; the second
// needs preview().
QWidget* PracticeCalendarEditor::previewWidgets() {
    const PracticeCalendarEditorState& state = controller_->state();
    const auto theme = AppTheme::of(this);
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* section = new QWidget(sectionHolder_);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new QLabel(appInlineText(this, "一周安排总览", "一週安排總覽", "Your week at a glance"));
    setAppTextStyle(title, AppTextStyle::titleMedium);
    column->addWidget(title);
    auto* intro = new QLabel(appInlineText(
        this, "以下立即反映当前编辑，尚未保存。相同颜色代表同一个计划，项目按各自的顺序推进。",
        "以下立即反映目前編輯，尚未儲存。相同顏色代表同一個計劃，項目依各自的順序推進。",
        "Reflects your current edits before saving. Each colour identifies a plan; items advance in each plan’s order."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    const QString unassigned = appInlineText(this, "未分配计划", "未分配計劃", "Unassigned time");
    // Used by both the week cards and the checked slots, so they look alike. It captures by
    // reference and must therefore not outlive this call.
    const auto planLine = [&](const QString& clock, const std::optional<QString>& planId) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new QLabel(clock));
        line->addWidget(dot(planId));
        // An absent plan and an id with no known name both end at names_.end() and show as
        // unassigned.
        const auto name = planId ? names_.find(*planId) : names_.end();
        auto* label = new QLabel(name != names_.end() ? name->second : unassigned);
        label->setWordWrap(true);
        line->addWidget(label, 1);
        return row;
    };
    auto* week = new QWidget;
    // One column below 680 pixels, two from 680 and three from 980: a width of 800 gives two.
    auto* grid = new CalendarColumnGrid([](int width) { return width >= 980 ? 3 : width >= 680 ? 2 : 1; }, 12, week);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto* card = new QWidget;
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        auto* heading = new QHBoxLayout;
        auto* name = new QLabel(dayName(weekday));
        setAppTextStyle(name, AppTextStyle::titleSmall);
        heading->addWidget(name, 1);
        auto* editDay = new QToolButton;
        editDay->setObjectName(QStringLiteral("calendar-preview-edit-%1").arg(weekday));
        editDay->setAutoRaise(true);
        editDay->setIcon(verdaneGlyphIcon(calendar_glyph::edit, theme->scheme.onSurfaceVariant));
        editDay->setToolTip(appInlineText(this, "编辑这一天", "編輯這一天", "Edit this day"));
        connect(editDay, &QToolButton::clicked, this, [controller = controller_, weekday] {
            // The weekday is set first, so the timetable opens on that day when section 0 is
            // selected. Both calls wait for the click to end, as the redraw removes this very
            // button.
            QTimer::singleShot(0, controller.get(), [controller, weekday] {
                controller->selectWeekday(weekday);
                controller->selectSection(0);
            });
        });
        heading->addWidget(editDay);
        cardColumn->addLayout(heading);
        const CalendarWeek day = calendarDayTimes(state.copy.times, weekday);
        if (day.empty()) {
            cardColumn->addWidget(new QLabel(appInlineText(this, "未安排", "未安排", "Free day")));
        }
        for (const CalendarTimeEntry& time : day) {
            cardColumn->addWidget(planLine(calendarClock(time.minute().value_or(0)), time.planId()));
        }
        grid->addWidget(new PracticeCardSurface(card, {}, section));
    }
    column->addWidget(week);
    auto* previewButton = new QPushButton(verdaneGlyphIcon(calendar_glyph::checklist, theme->scheme.primary),
                                          appInlineText(this, "核对未来7天", "核對未來7天", "Check the next 7 days"));
    previewButton->setObjectName(QStringLiteral("calendar-preview"));
    practiceActionButtonStyle(this).applyTo(previewButton);
    connect(previewButton, &QPushButton::clicked, this, [controller = controller_] {
        auto previewing = controller->preview();
        Q_UNUSED(previewing);
    });
    column->addWidget(previewButton, 0, Qt::AlignLeft);
    auto* note = new QLabel(appInlineText(this, "仅核对时间分配，不保存。实际项目可能因补记或顺延而变化。",
                                          "僅核對時間分配，不儲存。實際項目可能因補記或順延而變化。",
                                          "Checks allocation without saving. Actual items may change after makeup or "
                                          "rescheduling."));
    note->setWordWrap(true);
    column->addWidget(note);
    // No slots means no check result, and this part is left out. An empty list still counts as a
    // result and shows the heading alone.
    if (state.previewSlots) {
        auto* heading = new QLabel(appInlineText(this, "时间分配核对通过", "時間分配核對通過", "Time allocation verified"));
        heading->setObjectName(QStringLiteral("calendar-preview-heading"));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.primary.name()));
        column->addWidget(heading);
        // A date heading is added whenever the day differs from that of the slot before. Two slots
        // on Monday and one on Tuesday give two headings and three rows. This relies on slots of
        // one day standing together; a mixed order would repeat headings.
        QString lastDay;
        for (const Json& slot : *state.previewSlots) {
            const qint64 at = editorSlotTime(slot);
            const QString key = PracticeScheduleRules::dateKey(at);
            if (key != lastDay) {
                auto* date = new QLabel(practiceTime(texts, at, true));
                date->setObjectName(QStringLiteral("calendar-preview-date"));
                setAppTextStyle(date, AppTextStyle::titleSmall);
                column->addWidget(date);
                lastDay = key;
            }
            auto* row = planLine(calendarClock(PracticeScheduleRules::minuteOfDay(at)), editorSlotPlan(slot));
            row->setObjectName(QStringLiteral("calendar-preview-slot"));
            column->addWidget(row);
        }
    }
    return section;
}

}  // namespace verdane
