// The "Plans & rules" section of the schedule editor: which active plans take
// part, how each repeats and treats a missed item, the rescheduling groups,
// and the two recording windows.
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_switch.h"
#include "features/practice/application/practice_calendar_editor_controller.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/presentation/pages/practice_calendar_editor.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_select_field.h"
#include "features/practice/presentation/widgets/calendar_text.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Both the subtitle of a card and the choices of its policy field take their wording from here, so
// the two agree. Anything other than PLAN or GROUP, including a missing policy, gets the wording
// for keeping missed items.
QString rulesPolicyLabel(const QWidget* context, const QString& policy) {
    if (policy == QLatin1String("PLAN")) {
        return appInlineText(context, "只顺延这个计划", "只順延這個計劃", "Shift this plan only");
    }
    if (policy == QLatin1String("GROUP")) {
        return appInlineText(context, "多个计划整体顺延", "多個計劃整體順延", "Shift a group of plans");
    }
    return appInlineText(context, "不顺延，漏记可补", "不順延，漏記可補", "Keep missed; do not shift");
}

// Finds the working copy's entry for a plan; null means the plan takes no part in the schedule.
// The pointer leads into the vector itself, so it is good only until the working copy changes and
// must not be captured by a signal handler.
const Json* rulesEntryOf(const std::vector<Json>& plans, const QString& planId) {
    for (const Json& plan : plans) {
        if (practice_json::optionalText(plan, "planId") == planId) {
            return &plan;
        }
    }
    return nullptr;
}

// A missing field reads as an empty text, so comparing it with a policy name simply fails.
QString rulesText(const Json& entry, const char* key) { return practice_json::optionalText(entry, key).value_or(QString()); }

}  // namespace

// Builds the whole section from the controller's current state. Edits go to the working copy
// through change(), and the widgets hold no state that has to be read back.
QWidget* PracticeCalendarEditor::rules() {
    const PracticeCalendarEditorState& state = controller_->state();
    auto* section = new QWidget(sectionHolder_);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new QLabel(appInlineText(this, "参与排程的计划", "參與排程的計劃", "Plans in this schedule"));
    setAppTextStyle(title, AppTextStyle::titleMedium);
    column->addWidget(title);
    auto* intro = new QLabel(appInlineText(
        this, "关闭只暂停该计划参与后续安排，时间点保留，其余计划按原顺序向前补位。已开放和历史记录不变。展开可设置重复与漏记规则。",
        "關閉只暫停該計劃參與後續安排，時間點保留，其餘計劃按原順序向前補位。已開放和歷史紀錄不變。展開可設定重複與漏記規則。",
        "Switching off pauses future participation. Times stay in place and remaining plans move forward in their "
        "existing order. Open and past records stay unchanged. Expand to set repetition and missed-entry rules."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    // The cards follow the calendar's active plans, not the entries of the working copy. A plan
    // that is switched off has lost its entry but still gets a card, so it can be switched on
    // again.
    for (const PracticePlan& plan : controller_->calendar().activePlans()) {
        column->addWidget(planRule(plan));
    }
    auto* windows = new QLabel(appInlineText(this, "记录时间窗口", "紀錄時間窗口", "Recording windows"));
    setAppTextStyle(windows, AppTextStyle::titleMedium);
    column->addWidget(windows);
    auto* windowsIntro = new QLabel(appInlineText(this, "允许提前记录。相邻时间点不限间隔；当天最后一项使用单独的结束窗口。",
                                                  "允許提前紀錄。相鄰時間點不限間隔；當天最後一項使用單獨的結束窗口。",
                                                  "Early recording is allowed. No minimum gap between slots; the last "
                                                  "slot has its own closing window."));
    windowsIntro->setWordWrap(true);
    column->addWidget(windowsIntro);
    // This helper captures by reference and is called only while rules() runs. The handler inside
    // it outlives that call, so it captures just the editor and the early flag by value.
    const auto field = [&](const QString& label, const QString& hint, const QString& text, const char* key,
                           bool early) {
        column->addWidget(new QLabel(label));
        auto* edit = new QLineEdit(text);
        edit->setObjectName(QString::fromLatin1(key));
        // The validator admits digits and an empty field but knows no bounds; the range is only
        // shown as a hint. The working copy takes the typed text as it stands, so "" or "2000" can
        // reach it.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        // textEdited reports typing only, not text set by code, so filling the field while
        // building does not count as a change.
        connect(edit, &QLineEdit::textEdited, this, [this, early](const QString& typed) {
            // The field keeps its place and focus: only the save bar follows the edit.
            keepSection_ = true;
            // The change captures by reference, here and in the other handlers, which relies on
            // change() running it before returning. Typing 15 in the first field stores "15" as
            // the early minutes; the same text in the second goes to the last window.
            controller_->change([&](CalendarWorkingCopy& copy) {
                (early ? copy.earlyMinutes : copy.lastWindowMinutes) = typed;
            });
            keepSection_ = false;
        });
        column->addWidget(edit);
        auto* hintLabel = new QLabel(hint);
        setAppTextStyle(hintLabel, AppTextStyle::bodySmall);
        column->addWidget(hintLabel);
    };
    field(appInlineText(this, "允许提前（分钟）", "允許提前（分鐘）", "Early recording (minutes)"),
          QStringLiteral("0–1440"), state.copy.earlyMinutes, "calendar-early-minutes", true);
    field(appInlineText(this, "当天最后一项的时段长度（分钟）", "當天最後一項的時段長度（分鐘）",
                        "Final daily window (minutes)"),
          QStringLiteral("1–1440"), state.copy.lastWindowMinutes, "calendar-last-window", false);
    return section;
}

// Builds the card of one plan. Whether the working copy has an entry decides the switch, the
// subtitle and the expand button; the repeat and missed-item settings need both an entry and an
// expanded card.
QWidget* PracticeCalendarEditor::planRule(const PracticePlan& plan) {
    const PracticeCalendarEditorState& state = controller_->state();
    const QString planId = plan.id();
    const Json* entry = rulesEntryOf(state.copy.plans, planId);
    const auto self = QPointer<PracticeCalendarEditor>(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    auto* enabled = new AppSwitch;
    enabled->setObjectName(QStringLiteral("calendar-plan-enabled-") + planId);
    enabled->setChecked(entry != nullptr);
    // The change waits for the next turn of the event loop, since it can rebuild the section and
    // with it the switch that is still sending this signal. The editor is the timer's context, so
    // the call is dropped if the editor goes away first.
    connect(enabled, &AppSwitch::changeRequested, this, [self, planId](bool on) {
        if (!self) {
            return;
        }
        QTimer::singleShot(0, self, [self, planId, on] {
            // Time and id maker are fetched when the change is applied, not when the card was
            // built, so a card left open for long does not toggle with an old time.
            const qint64 now = self->controller_->now();
            const CalendarIdMaker makeId = self->controller_->idMaker();
            self->controller_->change(
                [&](CalendarWorkingCopy& copy) { copy = toggleCalendarPlan(copy, planId, on, now, makeId); });
        });
    });
    line->addWidget(enabled);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(calendarPlanName(plan));
    name->setWordWrap(true);
    setAppTextStyle(name, AppTextStyle::titleSmall);
    texts->addWidget(name);
    // The count comes from the plan itself, not from its entry; a missing itemOrder, or one that
    // is no array, counts as 0.
    const auto items = plan.json().find("itemOrder");
    const qint64 count = items != plan.json().end() && items->is_array() ? qint64(items->size()) : 0;
    // With three items and the PLAN policy the English text reads "3 items · Shift this plan
    // only". Without an entry there is no policy to name.
    auto* subtitle = new QLabel(entry ? QString::number(count) + QLatin1Char(' ') +
                                            appInlineText(this, "个项目", "個項目", "items") + QStringLiteral(" · ") +
                                            rulesPolicyLabel(this, rulesText(*entry, "missPolicy"))
                                      : appInlineText(this, "未参与排程", "未參與排程", "Not scheduled"));
    subtitle->setObjectName(QStringLiteral("calendar-rule-subtitle-") + planId);
    setAppTextStyle(subtitle, AppTextStyle::bodySmall);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    // The lookup adds a collapsed state for a plan seen for the first time. The state lives in the
    // editor and not in the card, so it survives a rebuild, and a plan switched off and on again
    // opens as it was left.
    const bool expanded = expanded_[planId];
    if (entry) {
        auto* expand = new QToolButton;
        expand->setObjectName(QStringLiteral("calendar-rule-") + planId);
        expand->setAutoRaise(true);
        expand->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
        connect(expand, &QToolButton::clicked, this, [self, planId] {
            if (self) {
                self->expanded_[planId] = !self->expanded_[planId];
                // The state flips at once, but the rebuild waits until the click has been
                // delivered, because it replaces the button that was clicked.
                QTimer::singleShot(0, self, [self] { self->render(); });
            }
        });
        line->addWidget(expand);
    }
    column->addLayout(line);
    if (entry && expanded) {
        // The settings below read from a copy of the entry, independent of the vector that the
        // handlers modify.
        const Json current = *entry;
        auto* repeatLine = new QHBoxLayout;
        auto* repeat = new AppSwitch;
        repeat->setObjectName(QStringLiteral("calendar-plan-repeat-") + planId);
        // An entry without a repeat field counts as repeating.
        repeat->setChecked(current.value("repeat", true));
        // The handler keeps the controller alive through a shared pointer and does not touch the
        // editor, so the switch can be rebuilt before the deferred change runs.
        connect(repeat, &AppSwitch::changeRequested, this, [controller = controller_, planId](bool on) {
            QTimer::singleShot(0, controller.get(), [controller, planId, on] {
                controller->change([&](CalendarWorkingCopy& copy) {
                    // The entry is looked up again by plan id at the time of the change. If the
                    // plan was switched off in between, no entry matches and nothing is altered.
                    for (Json& plan : copy.plans) {
                        if (practice_json::optionalText(plan, "planId") == planId) {
                            plan["repeat"] = on;
                            break;
                        }
                    }
                });
            });
        });
        repeatLine->addWidget(new QLabel(appInlineText(this, "完成后循环", "完成後循環", "Repeat after completion")), 1);
        repeatLine->addWidget(repeat);
        column->addLayout(repeatLine);
        auto* repeatHint = new QLabel(appInlineText(this, "关闭后不再开始新一轮，已安排项目和待补记保留。",
                                                    "關閉後不再開始新一輪，已安排項目和待補記保留。",
                                                    "Off: stop adding new rounds; scheduled and missed items remain."));
        repeatHint->setWordWrap(true);
        setAppTextStyle(repeatHint, AppTextStyle::bodySmall);
        column->addWidget(repeatHint);
        std::vector<CalendarChoice> policies;
        // The order here is the order of the choices in the field: keep, this plan only, group.
        for (const char* policy : {"KEEP", "PLAN", "GROUP"}) {
            policies.push_back({QString::fromLatin1(policy), rulesPolicyLabel(this, QString::fromLatin1(policy))});
        }
        const QString policy = rulesText(current, "missPolicy");
        auto* policyField = new CalendarSelectField(
            {.label = appInlineText(this, "漏记后怎样安排", "漏記後怎樣安排", "When an item is missed"),
             .value = policy,
             .choices = policies,
             .onChanged =
                 [controller = controller_, planId](std::optional<QString> value) {
                     controller->change([&](CalendarWorkingCopy& copy) {
                         // A policy change goes through a function that returns the whole list of
                         // plans, not by setting one field, so the complete list has to be
                         // assigned back. A cleared choice falls back to KEEP.
                         copy.plans = changeCalendarMissPolicy(copy.plans, planId, value.value_or(QStringLiteral("KEEP")));
                     });
                 },
             .glyph = calendar_glyph::history}, sectionHolder_);
        policyField->setObjectName(planId + QStringLiteral("-policy"));
        column->addWidget(policyField);
        // The group settings depend on the stored policy, so they appear when the card is built
        // again after GROUP has been chosen.
        if (policy == QLatin1String("GROUP")) {
            const std::optional<QString> group = practice_json::optionalText(current, "groupId");
            std::vector<CalendarChoice> choices;
            // Each offered group is labelled from this plan's point of view. Other members come
            // first: with plans A and B in it, the English label is "Shift together with A、B". A
            // group without others is either the one this plan is already in, which waits for a
            // partner, or a new one to create.
            for (const CalendarGroupChoice& choice :
                 calendarReschedulingGroups(state.copy.plans, planId, group, names_)) {
                QString label;
                if (!choice.otherMembers.isEmpty()) {
                    const QString joined = choice.otherMembers.join(QStringLiteral("、"));
                    label = AppLocalizations::of(this).pick(QStringLiteral("与「%1」一起顺延").arg(joined),
                                                            QStringLiteral("與「%1」一起順延").arg(joined),
                                                            QStringLiteral("Shift together with ") + joined);
                } else if (choice.groupId == group) {
                    label = appInlineText(this, "当前组：等待另一个计划加入", "目前的組：等待另一個計畫加入",
                                          "Current group: waiting for another plan");
                } else {
                    label = appInlineText(this, "新建一起顺延的计划组", "建立一起順延的計畫組",
                                          "Create a group that shifts together");
                }
                choices.push_back({choice.groupId, label});
            }
            auto* groupField = new CalendarSelectField(
                {.label = appInlineText(this, "一起顺延的组", "一起順延的組", "Rescheduling group"),
                 .value = group,
                 .choices = choices,
                 .onChanged =
                     [controller = controller_, planId](std::optional<QString> value) {
                         controller->change([&](CalendarWorkingCopy& copy) {
                             // Only this plan's entry gets the new group id; the entries of the
                             // other members stay as they are.
                             for (Json& plan : copy.plans) {
                                 if (practice_json::optionalText(plan, "planId") == planId) {
                                     // Without a value the field is kept and set to JSON null
                                     // instead of being removed.
                                     plan["groupId"] = value ? Json(json::toStd(*value)) : Json();
                                     break;
                                 }
                             }
                         });
                     },
                 .glyph = calendar_glyph::listNumbered}, sectionHolder_);
            groupField->setObjectName(planId + QStringLiteral("-group"));
            column->addWidget(groupField);
            auto* groupHint = new QLabel(appInlineText(this, "同组至少两个计划，漏记时一起顺延并共享后续时间点。已完成项目不移动。",
                                                       "同組至少兩個計劃，漏記時一起順延並共用後續時間點。已完成項目不移動。",
                                                       "A group needs at least two plans. Missed items shift the group "
                                                       "through its shared future slots; completed items never move."));
            groupHint->setWordWrap(true);
            setAppTextStyle(groupHint, AppTextStyle::bodySmall);
            column->addWidget(groupHint);
            // Lists who shares the selected group, this plan included. If A and B have the GROUP
            // policy with the same id and C has PLAN, the line reads "A · B".
            QStringList members;
            for (const Json& other : state.copy.plans) {
                // The policy is tested as well as the id, so an entry that still carries a group
                // id under another policy is not listed.
                if (rulesText(other, "missPolicy") == QLatin1String("GROUP") &&
                    practice_json::optionalText(other, "groupId") == group) {
                    const auto memberName = names_.find(rulesText(other, "planId"));
                    // A member without a known name adds an empty text, so it still takes a place
                    // between the separators.
                    members.push_back(memberName != names_.end() ? memberName->second : QString());
                }
            }
            column->addWidget(new QLabel(members.join(QStringLiteral(" · "))));
        }
    }
    return new PracticeCardSurface(body, {});
}

}  // namespace verdane
