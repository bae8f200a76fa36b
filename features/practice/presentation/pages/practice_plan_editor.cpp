/*
 * Edits a plan's name and time points on a working copy and writes them out only on save. The
 * constructor copies the plan's values into fields, the user's actions change those fields, and
 * render then rebuilds the rows from them, so a change that skips render is not seen. save first
 * checks the edited values locally, then runs the write with the controls disabled, and either
 * closes the page with the updated plan or shows the error and leaves the edits in place. The name
 * field alone survives a rebuild, because it holds the typed text.
 */
#include "features/practice/presentation/pages/practice_plan_editor.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/settled.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "features/practice/application/practice_hub_actions.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_plan_editor_rules.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace verdane {

// The slots and the name field must exist before the closing render call, which reads both. That
// call runs this class's own render, since virtual calls made in a constructor do not reach a
// derived class.
PracticePlanEditor::PracticePlanEditor(ProviderContainer& container, PracticeType type, PracticePlan plan,
                                       std::optional<QString> configurationVersionId, QWidget* parent)
    : PracticeColumnPage({.objectName = QStringLiteral("practice-plan-editor"), .maxWidth = 760}, parent),
      container_(container),
      type_(type),
      plan_(std::move(plan)) {
    // A plan whose JSON lacks these fields falls back to "1" here and to "SEQUENTIAL" for the
    // ordering mode. Both are carried along for the check in save; the page offers no control for
    // them.
    fixedStep_ = practice_json::textForm(plan_.json(), "fixedStep").value_or(QStringLiteral("1"));
    slots_ = practicePlanEditorSlots(type_, plan_);
    // Start of the current day by the practice clock, read once when the page opens. It stands in
    // for the date of a slot that has no time yet.
    day_ = PracticeScheduleRules::dayStart((*container_.read(practiceClockProvider))());
    // A configuration version passed in by the caller wins over the one stored in the plan.
    configurationVersionId_ = configurationVersionId ? configurationVersionId : plan_.configurationVersionId();
    orderingMode_ = practice_json::optionalText(plan_.json(), "orderingMode").value_or(QStringLiteral("SEQUENTIAL"));
    name_ = new QLineEdit(practice_json::optionalText(plan_.json(), "name").value_or(QString()));
    name_->setObjectName(QStringLiteral("plan-editor-name"));
    // The limit also applies to the text already in the field, so a longer stored name is cut to
    // 150 characters here.
    name_->setMaxLength(150);
    render();
}

// At most one of the two is set: save clears the write error whenever it runs the check, and
// starts the write only when the check left no message. The text then stays through later edits
// until the next save.
QString PracticePlanEditor::errorText() const {
    const AppLocalizations texts = AppLocalizations::of(this);
    if (message_) {
        return featureError(texts, *message_);
    }
    return error_ ? featureError(texts, error_) : QString();
}

// The new slot starts at noon: 12 x 60 x 60 x 1000 = 43,200,000 milliseconds after the start of
// the day.
void PracticePlanEditor::addTime() {
    slots_.push_back(practicePlanEditorNewSlot(type_, plan_, day_ + 43'200'000));
    render();
}

// An index outside the list is ignored. Later slots move down by one, so the rows must be rebuilt
// at once to give their buttons the new indexes.
void PracticePlanEditor::removeTime(int index) {
    if (index >= 0 && index < int(slots_.size())) {
        slots_.erase(slots_.begin() + index);
        render();
    }
}

// Only the list is changed here; whether the times fit together is left to the check in save. A
// slot without a time is placed on the day the page was opened.
void PracticePlanEditor::setTime(int index, int hour, int minute) {
    if (index < 0 || index >= int(slots_.size())) {
        return;
    }
    PracticePlanSlot& slot = slots_[size_t(index)];
    slot = slot.movedTo(practicePlanChangedTime(slot.scheduledAt().value_or(day_), hour, minute));
    render();
}

// The index must name an existing slot, because its time is read before the picker opens. Minute
// 450 of the day, for example, opens the picker at 450 / 60 = 7 and 450 % 60 = 30, so 07:30.
QCoro::Task<> PracticePlanEditor::changeTime(int index) {
    const auto self = guardOf(this);
    const int minute = PracticeScheduleRules::minuteOfDay(
        slots_[size_t(index)].scheduledAt().value_or(day_));
    auto picking = showAppAdaptiveTimePicker(this, QTime(minute / 60, minute % 60));
    const std::optional<QTime> picked = co_await std::move(picking);
    // The page can be closed while the picker is open, so members are reached only through the
    // guard from here on. A cancelled picker changes nothing, and setTime checks the index again
    // in case slots were removed meanwhile.
    if (!self || !picked) {
        co_return;
    }
    self->setTime(index, picked->hour(), picked->minute());
}

// The fixed step, the configuration version and the ordering mode take part in the check only; the
// write is handed just the plan, the trimmed name and the slots.
QCoro::Task<> PracticePlanEditor::save() {
    const auto self = guardOf(this);
    message_ = practicePlanEditorSave(plan_, {.type = type_,
                                              .name = name_->text(),
                                              .fixedStep = fixedStep_,
                                              .configurationVersionId = configurationVersionId_,
                                              .orderingMode = orderingMode_,
                                              .slots = slots_});
    error_ = nullptr;
    if (message_) {
        render();
        co_return;
    }
    // Rendering with the flag set disables the name field and the buttons and takes the tap away
    // from the cards, so the values being written cannot be edited from the page meanwhile.
    saving_ = true;
    render();
    // settled turns a failed write into a result with an error, so both outcomes pass the guard
    // test below before the page is touched.
    auto writing = settled(updatePracticePlanTimes(container_, plan_, name_->text().trimmed(), slots_));
    const Settled<PracticePlan> updated = co_await std::move(writing);
    if (!self) {
        co_return;
    }
    self->saving_ = false;
    if (updated.value) {
        // The closing result is the updated plan as JSON text in a QVariant, so whoever opened the
        // page has to parse it.
        closeAppDialog(self.get(), QVariant::fromValue(QString::fromStdString(updated.value->json().dump())));
        co_return;
    }
    self->error_ = updated.error;
    self->render();
}

void PracticePlanEditor::render() {
    setTitle(appFeatureText(this, QStringLiteral("修改计划")));
    // The field is taken out of the layout and loses its parent before the rows are cleared;
    // otherwise it would be cleared with them and the typed text lost. On the first render it has
    // no parent and this is skipped.
    if (name_->parentWidget()) {
        rows()->removeWidget(name_);
        name_->setParent(nullptr);
    }
    clearRows();
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("计划名称")), AppTextStyle::labelLarge));
    name_->setEnabled(!saving_);
    rows()->addWidget(name_);
    rows()->addWidget(practiceLengthCounter(this, name_));
    rows()->addWidget(practiceColouredLabel(
        this, appFeatureText(this, QStringLiteral("开始后只修改名称和已有时间点。种子、目标、条目顺序与配置版本保持不变。")),
        false));
    // At most one notice is shown: the ten-seed round is tested first, then the older continuous
    // plan. Other plans get none.
    if (type_ == PracticeType::standard && plan_.isSeedCycle()) {
        rows()->addWidget(new PracticeCardSurface(
            practiceLabel(appInlineText(this,
                                        "每轮依次践行十个种子，每次安排一个。十个种子各完成一次才结束本轮；漏记可以补，种子不会顺延或更换。",
                                        "每輪依次踐行十個種子，每次安排一個。十個種子各完成一次才結束本輪；漏記可以補，種子不會順延或更換。",
                                        "Practise all ten seeds in order, one per session. The round ends when each seed is "
                                        "completed once. Missed sessions stay available with their original seed.")),
            {}));
    } else if (plan_.isLegacyContinuous()) {
        rows()->addWidget(new PracticeCardSurface(
            practiceLabel(appInlineText(
                this,
                "这是旧版持续计划，每日沿用原时刻与种子，不会按十个种子结束。若要使用新轮次，请先确认取消旧计划，再新建ziz计划；历史记录保持不变。",
                "這是舊版持續計劃，每日沿用原時刻與種子，不會按十個種子結束。若要使用新輪次，請先確認取消舊計劃，再新建duz計劃；歷史記錄保持不變。",
                "This older plan repeats its original daily times and seeds. To use ten-seed rounds, cancel it first, "
                "then create a new Doz-uziz Iviroro plan. Your history will stay unchanged.")),
            {}));
    }
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("每日时间点（东八区）")), AppTextStyle::titleMedium));
    rows()->addWidget(practiceColouredLabel(
        this, appFeatureText(this, QStringLiteral("相邻至少间隔 1 小时 15 分钟；按时窗口为提前 15 分钟至延后 1 小时。")), false));
    // Only the exact status "ACTIVE" hides the add and remove buttons. With any other status, or
    // none, the number of time points can still change.
    const bool active = plan_.status() == QLatin1String("ACTIVE");
    const std::optional<QString> mode = practice_json::optionalText(plan_.json(), "scheduleMode");
    // The callbacks below test this pointer before use, as a click handler may outlive the page.
    const QPointer<PracticePlanEditor> self(this);
    for (int i = 0; i < int(slots_.size()); ++i) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        const qint64 at = slots_[size_t(i)].scheduledAt().value_or(0);
        line->addWidget(practiceLabel(practicePlanFormatTime(at, mode), AppTextStyle::titleMedium,
                                      QStringLiteral("plan-editor-time")),
                        1);
        if (!active) {
            QWidget* remove = practiceIconButton(this, practice_glyph::removeCircle,
                                                 appInlineText(this, "移除时间点", "移除時間點", "Remove time"),
                                                 [self, i] {
                                                     if (self) {
                                                         self->removeTime(i);
                                                     }
                                                 },
                                                 QStringLiteral("plan-editor-remove"));
            remove->setEnabled(!saving_);
            line->addWidget(remove);
        }
        auto* editIcon = new QLabel;
        editIcon->setPixmap(practiceGlyphPixmap(practice_glyph::edit, palette().color(QPalette::Text), 20));
        line->addWidget(editIcon);
        // Left empty while saving, so the card is given no tap action. Otherwise it holds the
        // row's index by value, which stays right because changes to the list rebuild the rows.
        std::function<void()> tap;
        if (!saving_) {
            tap = [self, i] {
                if (self) {
                    // Dropping the returned task does not cancel it: a QCoro task starts running
                    // when called and carries on by itself after its first wait.
                    auto changing = self->changeTime(i);
                    Q_UNUSED(changing);
                }
            };
        }
        auto* card = new PracticeCardSurface(content, {.onTap = tap, .padding = QMargins(16, 12, 16, 12)});
        card->setObjectName(QStringLiteral("plan-editor-slot-") + QString::number(i));
        rows()->addWidget(card);
    }
    if (!active) {
        auto* add = practiceTextButton(appFeatureText(this, QStringLiteral("增加时间点")), QStringLiteral("plan-editor-add"));
        add->setEnabled(!saving_);
        connect(add, &QPushButton::clicked, this, [this] { addTime(); });
        rows()->addWidget(add, 0, Qt::AlignLeft);
    }
    if (message_ || error_) {
        rows()->addWidget(practiceColouredLabel(this, errorText(), true, QStringLiteral("plan-editor-error")));
    }
    auto* save = practiceActionButton(this,
                                      saving_ ? appFeatureText(this, QStringLiteral("正在保存…"))
                                              : appFeatureText(this, QStringLiteral("保存修改")),
                                      true, std::nullopt, QStringLiteral("plan-editor-save"));
    save->setEnabled(!saving_);
    connect(save, &QPushButton::clicked, this, [self] {
        if (self) {
            auto saving = self->save();
            Q_UNUSED(saving);
        }
    });
    rows()->addWidget(save);
    rows()->addStretch(1);
}

}  // namespace verdane
