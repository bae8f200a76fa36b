/*
 * Runs a goal form with name, description, deadline and two seed selections, from prefilled start
 * values to an asynchronous save. makeParts builds the widgets before the dialog base exists, and
 * the constructor then gives their callbacks access to the dialog. Changes end in sync, which
 * refreshes labels, errors, buttons and height from the selections and the flags submitAttempted_
 * and submitting_. submit validates, awaits the save action, then dismisses the dialog or shows an
 * error banner. The selectors and the save are coroutines, so each checks after its await that the
 * dialog still exists before touching members.
 */
#include "features/goals/presentation/widgets/goal_form_dialog.h"

#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/platform/local_time.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/utils/input_validators.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/goal_dialog_sizing.h"
#include "features/goals/presentation/widgets/goal_failure_text.h"
#include "features/goals/presentation/widgets/goal_form_hooks.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/goals/presentation/widgets/goal_input_formatters.h"
#include "features/goals/presentation/widgets/goal_view_style.h"
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

// Carries the widgets from makeParts through the base class parameters into the constructor. It
// sits on the heap under a shared pointer because callbacks made in makeParts keep its address,
// and parts_ holds on to it for the dialog. deadlineCheck is null when the form kind does not
// require a deadline.
struct GoalFormDialog::Parts {
    QLabel* title;
    QScrollArea* scroll;
    GoalFormTextField* name;
    GoalFormTextField* description;
    AppAdaptiveSelectorTile* deadlineTile;
    QLabel* deadlineText;
    AppValidatedField* deadlineCheck;
    AppAdaptiveSelectorTile* seedTile;
    QLabel* seedText;
    AppValidatedField* seedCheck;
    AppAdaptiveSelectorTile* customSeedTile;
    QLabel* customSeedText;
    QPushButton* cancel;
    AppFormSubmitButton* submit;
    QWidget* bannerBox;
    std::shared_ptr<GoalFormHooks> hooks;
    // Filled in by the dialog once it exists.
    std::function<void()> onDeadline, onSeeds, onCustomSeeds;
    std::function<std::optional<QString>()> checkDeadline, checkSeeds;
};

namespace {

// The form's scroll area asks for the whole form; the dialog caps it to the window.
class GoalFormScroll : public QScrollArea {
public:
    // QScrollArea bounds its own hint, so a long form would ask for too little height. The form's
    // layout is measured instead, at the viewport's width but at least the minimum width, since
    // the viewport may still be narrower before the dialog is laid out.
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (widget()) {
            const int width = std::max(minimumWidth(), viewport()->width());
            QLayout* layout = widget()->layout();
            hint.setHeight(layout ? layout->totalHeightForWidth(width) : widget()->sizeHint().height());
        }
        return hint;
    }
};

// A title that takes the keyboard focus away when tapped.
class GoalFormTitle : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        QLabel::mousePressEvent(event);
    }
};

// The form area: a press on an empty part of it takes the keyboard focus away.
class GoalFormArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        QWidget::mousePressEvent(event);
    }
};

struct GoalFormTile {
    AppAdaptiveSelectorTile* tile;
    QLabel* value;
};

// Builds one tappable row with a fixed title and a value label that sync fills later. onTap is a
// pointer because the row is built before the constructor assigns the callback; copying the
// function here would keep an empty one. A tap before that assignment does nothing. A glyph of 0
// gives a row without an icon.
GoalFormTile goalFormTile(const QString& title, std::function<void()>* onTap, char32_t glyph, const QWidget* context) {
    auto* inside = new QWidget;
    auto* row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* label = new QLabel(title);
    setAppTextStyle(label, AppTextStyle::labelLarge, {.weight = 600});
    auto* value = new QLabel;
    setAppTextStyle(value, AppTextStyle::bodyMedium);
    value->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(value);
    row->addLayout(column, 1);
    if (glyph != 0) {
        auto* icon = new QLabel;
        icon->setPixmap(verdaneGlyphIcon(glyph, appThemeSecondaryTextColor(context), 20).pixmap(20, 20));
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto* tile = new AppAdaptiveSelectorTile(inside, {.onTap = [onTap] {
                                                 if (*onTap) {
                                                     (*onTap)();
                                                 }
                                             }});
    return {tile, value};
}

QString goalFormCountText(const QWidget* context, qsizetype count) {
    const QString number = QString::number(count);
    return AppLocalizations::of(context).pick(QStringLiteral("已选择 %1 个").arg(number),
                                              QStringLiteral("已選擇 %1 個").arg(number),
                                              QStringLiteral("Selected %1").arg(number));
}

}  // namespace

// Works without a dialog, so texts, colours and sizes come from the context widget. Object names
// are built from kind.key, so a key of "x" gives "x-name" and "x-submit"; code that finds widgets
// by name depends on these suffixes.
std::shared_ptr<GoalFormDialog::Parts> GoalFormDialog::makeParts(QWidget* context, const GoalFormKind& kind,
                                                                 const GoalFormStart& start) {
    auto parts = std::make_shared<Parts>();
    Parts* p = parts.get();
    const QString localeName = AppLocalizations::of(context).localeName();
    p->title = new GoalFormTitle(kind.title);
    p->title->setObjectName(kind.key + QStringLiteral("-title"));
    setAppTextStyle(p->title, AppTextStyle::headlineSmall, {.weight = 600});

    auto* area = new GoalFormArea;
    area->setObjectName(kind.key + QStringLiteral("-dismiss-keyboard-area"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(14);
    p->name =
        new GoalFormTextField({.label = appInlineText(context, "目标名称", "目標名稱", "Goal Name"),
                               .hint = appInlineText(context, "请输入目标名称", "請輸入目標名稱", "Enter goal name"),
                               .required = true,
                               .counterLimit = GoalNameInputFormatter::maxLength});
    p->name->setObjectName(kind.key + QStringLiteral("-name"));
    p->name->lineEdit()->setText(start.name);
    GoalNameInputFormatter::apply(p->name->lineEdit());
    GoalFormTextField* nameField = p->name;
    p->name->setCheck(
        [nameField, localeName] { return InputValidators::validateGoalName(nameField->text(), localeName); });
    p->description = new GoalFormTextField(
        {.label = appInlineText(context, "目标详情", "目標詳情", "Description"),
         .hint = appInlineText(context, "请输入目标详情", "請輸入目標詳情", "Enter goal description"),
         .counterLimit = GoalDescriptionInputFormatter::maxLength,
         .maxLines = 3});
    p->description->setObjectName(kind.key + QStringLiteral("-description"));
    p->description->plainTextEdit()->setPlainText(start.description);
    GoalDescriptionInputFormatter::apply(p->description->plainTextEdit());
    GoalFormTextField* descriptionField = p->description;
    p->description->setCheck([descriptionField, localeName] {
        return InputValidators::validateGoalDescription(descriptionField->text(), localeName);
    });
    column->addWidget(p->name);
    column->addWidget(p->description);

    const GoalFormTile deadline = goalFormTile(appInlineText(context, "截止日期", "截止日期", "Deadline"),
                                               &p->onDeadline, goalView::calendarGlyph, context);
    p->deadlineTile = deadline.tile;
    p->deadlineTile->setObjectName(kind.key + QStringLiteral("-deadline"));
    p->deadlineText = deadline.value;
    // Only a required deadline gets a validating wrapper. Otherwise the bare tile goes into the
    // column, and the null pointer makes sync skip the check.
    if (kind.deadlineRequired) {
        p->deadlineCheck = new AppValidatedField(p->deadlineTile, [p] { return p->checkDeadline(); });
        column->addWidget(p->deadlineCheck);
    } else {
        p->deadlineCheck = nullptr;
        column->addWidget(p->deadlineTile);
    }

    const GoalFormTile seeds =
        goalFormTile(appInlineText(context, "关联种子", "關聯種子", "Related Seeds"), &p->onSeeds, 0, context);
    p->seedTile = seeds.tile;
    p->seedTile->setObjectName(kind.key + QStringLiteral("-seeds"));
    p->seedText = seeds.value;
    // The lambda looks up checkSeeds when it runs, because the function is still empty at this
    // point. Validation must not start before the constructor has assigned it, or the call would
    // throw.
    p->seedCheck = new AppValidatedField(p->seedTile, [p] { return p->checkSeeds(); });
    const GoalFormTile custom =
        goalFormTile(appInlineText(context, "自定义种子", "自訂種子", "Custom Seeds"), &p->onCustomSeeds, 0, context);
    p->customSeedTile = custom.tile;
    p->customSeedTile->setObjectName(kind.key + QStringLiteral("-custom-seeds"));
    p->customSeedText = custom.value;
    auto* tiles = new QWidget;
    auto* row = new AppEqualHeightRow(12, tiles);
    row->addWidget(p->seedCheck);
    row->addWidget(p->customSeedTile);
    column->addWidget(tiles);
    column->addStretch(1);

    p->scroll = new GoalFormScroll;
    p->scroll->setObjectName(kind.key + QStringLiteral("-scroll-view"));
    p->scroll->setWidget(area);
    p->scroll->setWidgetResizable(true);
    p->scroll->setFrameShape(QFrame::NoFrame);
    p->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p->scroll->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    // The constructor widens the content to this minimum width and sync measures the form at it,
    // so the measured height matches the line wrapping at that width. The height cap makes a long
    // form scroll instead of stretching the dialog further.
    p->scroll->setMinimumWidth(goalDialogBodyWidth(context, kind.width));
    p->scroll->setMaximumHeight(goalDialogBodyMaxHeight(context));

    p->cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
    p->cancel->setObjectName(kind.key + QStringLiteral("-cancel"));
    p->cancel->setFlat(true);
    p->hooks = std::make_shared<GoalFormHooks>();
    p->submit = new AppFormSubmitButton(kind.submitLabel, p->hooks->buttonParams());
    p->submit->setObjectName(kind.key + QStringLiteral("-submit"));
    p->bannerBox = new QWidget;
    p->bannerBox->setLayout(new QVBoxLayout);
    p->bannerBox->layout()->setContentsMargins(0, 0, 0, 0);
    p->bannerBox->hide();
    return parts;
}

AppAdaptiveAlertDialogParams GoalFormDialog::paramsOf(const Parts& parts, const GoalFormKind& kind) {
    AppAdaptiveAlertDialogParams params;
    params.title = AppDialogTitle(static_cast<QWidget*>(parts.title));
    params.content = parts.scroll;
    params.actions = {parts.cancel, parts.submit};
    params.errorBanner = parts.bannerBox;
    params.maxWidth = kind.width;
    // Equal minimum and maximum pin the width: a kind.width of 400 asks for exactly 400, whatever
    // the content would prefer.
    params.constraints = AppBoxConstraints{.minWidth = double(kind.width), .maxWidth = double(kind.width)};
    return params;
}

// Delegates so that the base class and the members can share one set of parts, as the base needs
// the widgets before any member exists. kind and start are passed on as copies, because C++ does
// not fix the order in which arguments are evaluated and makeParts reads both.
GoalFormDialog::GoalFormDialog(ProviderContainer& container, GoalFormKind kind, GoalFormStart start, QWidget* context)
    : GoalFormDialog(container, kind, start, context, makeParts(context, kind, start)) {}

// The base class is initialised before the members, so paramsOf still sees kind intact although
// kind_ is moved from it afterwards.
GoalFormDialog::GoalFormDialog(ProviderContainer& container, GoalFormKind kind, GoalFormStart start, QWidget* context,
                               std::shared_ptr<Parts> parts)
    : AppAdaptiveAlertDialog(paramsOf(*parts, kind), context),
      container_(container),
      controller_(container.read(goalControllerProvider)),
      kind_(std::move(kind)),
      parts_(parts),
      name_(parts->name),
      description_(parts->description),
      deadlineTile_(parts->deadlineTile),
      deadlineText_(parts->deadlineText),
      deadlineCheck_(parts->deadlineCheck),
      seedTile_(parts->seedTile),
      seedText_(parts->seedText),
      customSeedTile_(parts->customSeedTile),
      customSeedText_(parts->customSeedText),
      cancel_(parts->cancel),
      submit_(parts->submit),
      banner_(static_cast<QVBoxLayout*>(parts->bannerBox->layout())),
      deadline_(start.deadline) {
    setObjectName(kind_.key + QStringLiteral("-dialog"));
    // Drops duplicates and keeps the first-seen order, so 4, 2, 4 becomes 4, 2. The tile shows the
    // size of the list as its count, which a repeated id would inflate.
    for (int id : start.seedIds) {
        if (!seedIds_.contains(id)) {
            seedIds_.append(id);
        }
    }
    for (const QString& id : start.customSeedIds) {
        if (!customSeedIds_.contains(id)) {
            customSeedIds_.append(id);
        }
    }
    // From here on the checks and taps set up in makeParts have something to call. A check returns
    // no value when the field is fine and the message to show otherwise.
    parts->checkDeadline = [this]() -> std::optional<QString> {
        if (deadline_) {
            return std::nullopt;
        }
        return appInlineText(this, "请选择截止日期", "請選擇截止日期", "Please select a deadline");
    };
    parts->checkSeeds = [this]() -> std::optional<QString> {
        if (!seedIds_.isEmpty()) {
            return std::nullopt;
        }
        return appInlineText(this, "请选择至少一个种子", "請選擇至少一個種子", "Please select at least one seed");
    };
    parts->onDeadline = [this] { selectDeadline(); };
    parts->onSeeds = [this] { selectPredefinedSeeds(); };
    parts->onCustomSeeds = [this] { selectCustomSeeds(); };
    parts->hooks->onSubmit = [this] { submit(); };
    parts->hooks->onShowMissing = [this] { validate(); };
    connect(name_, &GoalFormTextField::changed, this, [this] { sync(); });
    connect(description_, &GoalFormTextField::changed, this, [this] { sync(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { dismissDialog(); });
    // The predicate is true once dismissDialog has set dismissing_, so leaving through Cancel or
    // after a save passes even with unsaved changes. Until then it is true only when nothing has
    // changed.
    new AppDialogCloseGuard(this, [this] { return dismissing_ || !hasUnsavedChanges(); });
    widenGoalDialogContent(parts->scroll, parts->scroll->minimumWidth());
    sync();
}

GoalFormDialog::~GoalFormDialog() = default;

QString GoalFormDialog::trimmedName() const { return name_->text().trimmed(); }

std::optional<QString> GoalFormDialog::trimmedDescription() const {
    const QString text = description_->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Tells whether a save could start without showing any error, so sync can call it even before the
// first attempt. It repeats the rules of the field checks; a rule changed in one place must change
// in the other, or the button and the error lines would disagree.
bool GoalFormDialog::ready() const {
    const QString localeName = AppLocalizations::of(this).localeName();
    return !InputValidators::validateGoalName(name_->text(), localeName) &&
           !InputValidators::validateGoalDescription(description_->text(), localeName) &&
           (!kind_.deadlineRequired || deadline_.has_value()) && !seedIds_.isEmpty();
}

// Tests isHidden rather than isVisible, because isVisible is also false while the dialog itself is
// not on screen, even if the box holds an error.
QString GoalFormDialog::bannerText() const {
    QWidget* box = banner_->parentWidget();
    auto* banner = box->findChild<AppFormErrorBanner*>();
    return banner && !box->isHidden() ? banner->text() : QString();
}

void GoalFormDialog::setSelectedDeadline(QDate day) {
    deadline_ = QDateTime(day, QTime(0, 0));
    sync();
}

// Replaces the whole selection, so an empty list clears it. The list comes by value, which keeps
// it intact through the clear even if a caller passes seedIds_ itself.
void GoalFormDialog::setSelectedSeedIds(QList<int> ids) {
    seedIds_.clear();
    for (int id : ids) {
        if (!seedIds_.contains(id)) {
            seedIds_.append(id);
        }
    }
    sync();
}

void GoalFormDialog::setSelectedCustomSeedIds(QStringList ids) {
    customSeedIds_.clear();
    for (const QString& id : ids) {
        if (!customSeedIds_.contains(id)) {
            customSeedIds_.append(id);
        }
    }
    sync();
}

// Brings the widgets in line with the state. Code that changes the deadline, a selection or one of
// the flags has to call it afterwards, or the form keeps showing the old values.
void GoalFormDialog::sync() {
    const AppLocalizations texts = AppLocalizations::of(this);
    if (deadline_) {
        deadlineText_->setText(formatLocalizedDate(texts, *deadline_));
        setAppLabelColor(deadlineText_, appThemePrimaryTextColor(this));
    } else if (kind_.deadlineRequired) {
        deadlineText_->setText(appInlineText(this, "请选择截止日期", "請選擇截止日期", "Select deadline"));
        setAppLabelColor(deadlineText_, appThemeSecondaryTextColor(this));
    } else {
        deadlineText_->setText(appInlineText(this, "未设置截止时间", "未設定截止時間", "No deadline"));
        setAppLabelColor(deadlineText_, appThemePrimaryTextColor(this));
    }
    seedText_->setText(seedIds_.isEmpty() ? appInlineText(this, "请选择种子", "請選擇種子", "Select seeds")
                                          : goalFormCountText(this, seedIds_.size()));
    customSeedText_->setText(customSeedIds_.isEmpty() ? appInlineText(this, "未选择", "未選擇", "Not selected")
                                                      : goalFormCountText(this, customSeedIds_.size()));
    // An empty selection is marked only after an attempt, so a new form does not open with an
    // error.
    seedTile_->setError(submitAttempted_ && seedIds_.isEmpty());
    submit_->setReady(ready());
    submit_->setSubmitting(submitting_);
    cancel_->setEnabled(!submitting_);
    if (submitAttempted_) {
        // From the first attempt on, the form checks itself on every change.
        name_->validated()->validate();
        description_->validated()->validate();
        if (deadlineCheck_) {
            deadlineCheck_->validate();
        }
        parts_->seedCheck->validate();
    }
    // The form grows with its error lines, up to what the window allows.
    if (QLayout* form = parts_->scroll->widget()->layout()) {
        growGoalDialogContent(parts_->scroll, form->totalHeightForWidth(parts_->scroll->minimumWidth()),
                              goalDialogBodyMaxHeight(this));
    }
}

// The flag goes up before sync, because sync shows errors only once it is set. A failed attempt
// leaves it set, so the errors then follow later changes.
bool GoalFormDialog::validate() {
    submitAttempted_ = true;
    sync();
    return validateAppForm(parts_->scroll->widget());
}

QCoro::Task<> GoalFormDialog::submit() {
    // The event loop keeps running while a save is awaited, so another submit can arrive; it ends
    // here instead of saving twice.
    if (submitting_) {
        co_return;
    }
    if (!validate() || !ready()) {
        co_return;
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    // The action is fetched before submitting_ is raised, so an exception thrown here does not
    // leave the form locked.
    std::function<QCoro::Task<bool>()> action = saveAction(controller_);
    submitting_ = true;
    // Clears the error of an earlier run, so that the submissionError_ test below sees only an
    // error from this one.
    showSubmissionError(nullptr);
    sync();
    const auto self = guardOf(this);
    // This copy keeps the controller alive across the await even if the dialog, and controller_
    // with it, is destroyed meanwhile.
    std::shared_ptr<GoalController> controller = controller_;
    try {
        auto saving = AppFormSubmission::run<bool>(
            this,
            [self](std::exception_ptr error) {
                if (self) {
                    self->showSubmissionError(error);
                }
            },
            std::move(action), &goalControllerProvider);
        const bool saved = co_await std::move(saving);
        if (!self) {
            co_return;
        }
        if (saved) {
            dismissDialog();
        } else if (!submissionError_) {
            // A save can return false without any error having been reported, and then the message
            // is taken from the controller's failure. An error that the callback has already shown
            // stays.
            showSubmissionError(goalSaveFailureError(this, controller->state().failure));
        }
    } catch (...) {
        if (self) {
            self->showSubmissionError(std::current_exception());
        }
    }
    // Tested once more because dismissDialog may have run since the last check. Lowering the flag
    // here unlocks the form after success, failure and exception alike.
    if (self) {
        submitting_ = false;
        sync();
    }
}

QCoro::Task<> GoalFormDialog::selectDeadline() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const auto self = guardOf(this);
    const QDate today = localTime::today();
    // Today is read once, so the first day, the initial day and the last day, 1095 days (three
    // times 365) ahead, agree even if midnight passes in between. A picker closed without a day
    // leaves deadline_ as it was.
    auto picking = showAppAdaptiveDatePicker(this, today, initialPickerDay(today), today.addDays(1095));
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self) {
        co_return;
    }
    if (day) {
        setSelectedDeadline(*day);
    }
}

QCoro::Task<> GoalFormDialog::selectPredefinedSeeds() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const auto self = guardOf(this);
    auto picking = PredefinedSeedSelectorDialog::pick(this, seedIds_, false, false);
    std::optional<QList<int>> picked = co_await std::move(picking);
    if (!self) {
        co_return;
    }
    // No value means the selector was left without a choice, and the selection stays. An empty
    // list is a choice and clears it, which makes a form that was ready unready again.
    if (picked) {
        setSelectedSeedIds(std::move(*picked));
    }
}

QCoro::Task<> GoalFormDialog::selectCustomSeeds() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const auto self = guardOf(this);
    auto picking = CustomSeedSelectorDialog::pick(this, container_, customSeedIds_, false);
    std::optional<QStringList> picked = co_await std::move(picking);
    if (!self) {
        co_return;
    }
    if (picked) {
        setSelectedCustomSeedIds(std::move(*picked));
    }
}

void GoalFormDialog::showSubmissionError(std::exception_ptr error) {
    submissionError_ = error;
    QWidget* box = banner_->parentWidget();
    // takeAt hands the layout item to the caller, and deleting the item does not delete its
    // widget, so both are deleted. Deleting at once rather than later keeps bannerText from
    // finding an old banner.
    while (QLayoutItem* item = banner_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (error) {
        auto* banner = new AppFormErrorBanner(error, goalErrorText(AppLocalizations::of(this), error));
        banner->setObjectName(kind_.key + QStringLiteral("-error-banner"));
        banner_->addWidget(banner);
    }
    box->setVisible(bool(error));
}

void GoalFormDialog::dismissDialog() {
    if (dismissing_) {
        return;
    }
    // Set before the dismissal starts, because the close guard's predicate reads it; set
    // afterwards, unsaved changes could still hold the dialog open. It also turns a repeated call
    // into a no-op.
    dismissing_ = true;
    dismissAppDialog(this);
}

}  // namespace verdane
