/*
 * Runs the form that defines a custom seed pair. Its widgets are made before the dialog object
 * exists, because the base class takes them in its constructor parameters; the private constructor
 * then wires them up. Edits and controller state changes both lead to sync(), which works out the
 * buttons again and, after the first submit attempt, the field messages. A submission waits on the
 * controller, then either closes the dialog or fills the banner. Code that resumes after that wait
 * must first check that the dialog still exists.
 */
#include "features/goals/presentation/widgets/create_custom_seed_dialog.h"

#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/goal_failure_text.h"
#include "features/goals/presentation/widgets/goal_form_hooks.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/goals/presentation/widgets/goal_input_formatters.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

// Carries the widgets from makeParts() through paramsOf() into the private constructor. The widget
// pointers are plain and own nothing; only the hooks are shared.
struct CreateCustomSeedDialog::Parts {
    QWidget* form;
    GoalFormTextField* name;
    GoalFormTextField* antonym;
    QPushButton* cancel;
    AppFormSubmitButton* submit;
    QWidget* bannerBox;
    std::shared_ptr<GoalFormHooks> hooks;
};

namespace {

// Measures the trimmed text: with a limit of 30, 30 letters and two trailing spaces pass, 31
// letters fail. size() counts UTF-16 units, so most emoji count as two. Empty text passes, which
// lets the antonym stay blank.
std::optional<QString> customSeedNameLengthMessage(const QWidget* context, const QString& text) {
    if (text.trimmed().size() > CustomSeedNameInputFormatter::maxLength) {
        return appInlineText(context, "名称不能超过30个字符", "名稱不能超過30個字元",
                             "Name must not exceed 30 characters");
    }
    return std::nullopt;
}

}  // namespace

CreateCustomSeedDialog::Parts CreateCustomSeedDialog::makeParts(QWidget* context) {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("create-custom-seed-form"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* name =
        new GoalFormTextField({.label = appInlineText(context, "种子名称", "種子名稱", "Seed Name"),
                               .hint = appInlineText(context, "如：坚持、努力、勤奋等", "如：堅持、努力、勤奮等",
                                                     "e.g. Persistence, Effort, Diligence"),
                               .required = true,
                               .counterLimit = CustomSeedNameInputFormatter::maxLength});
    name->setObjectName(QStringLiteral("create-custom-seed-name"));
    auto* antonym =
        new GoalFormTextField({.label = appInlineText(context, "反义种子名称", "反義種子名稱", "Antonym Seed Name"),
                               .hint = appInlineText(context, "如：放弃、懒惰、散漫等", "如：放棄、懶惰、散漫等",
                                                     "e.g. Give up, Lazy, Slacking"),
                               .counterLimit = CustomSeedNameInputFormatter::maxLength});
    antonym->setObjectName(QStringLiteral("create-custom-seed-antonym"));
    CustomSeedNameInputFormatter::apply(name->lineEdit());
    CustomSeedNameInputFormatter::apply(antonym->lineEdit());
    column->addWidget(name);
    column->addWidget(antonym);
    auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
    cancel->setObjectName(QStringLiteral("create-custom-seed-cancel"));
    cancel->setFlat(true);
    // The submit button wants its callbacks now, but the dialog they act on does not exist yet.
    // The button gets parameters made from these hooks, and the constructor fills in the same
    // object later, so Parts has to carry it along.
    auto hooks = std::make_shared<GoalFormHooks>();
    auto* submit = new AppFormSubmitButton(appInlineText(context, "创建", "建立", "Create"), hooks->buttonParams());
    submit->setObjectName(QStringLiteral("create-custom-seed-submit"));
    auto* bannerBox = new QWidget;
    bannerBox->setLayout(new QVBoxLayout);
    bannerBox->layout()->setContentsMargins(0, 0, 0, 0);
    bannerBox->hide();
    return {form, name, antonym, cancel, submit, bannerBox, hooks};
}

// Evaluated as an argument of the base constructor, so it must not use anything of the dialog; the
// form widget serves as the context for the title.
AppAdaptiveAlertDialogParams CreateCustomSeedDialog::paramsOf(const Parts& parts) {
    AppAdaptiveAlertDialogParams params;
    params.title = AppDialogTitle(appInlineText(parts.form, "新增自定义种子", "新增自訂種子", "Add Custom Seed"));
    params.content = parts.form;
    params.actions = {parts.cancel, parts.submit};
    params.errorBanner = parts.bannerBox;
    params.maxWidth = 560;
    return params;
}

CreateCustomSeedDialog::CreateCustomSeedDialog(ProviderContainer& container, QWidget* context)
    : CreateCustomSeedDialog(container, context, makeParts(context)) {}

// Keeps the inner line edits and validators; the surrounding GoalFormTextField objects are needed
// only here, to set checks and connect signals. The cast of the banner layout relies on
// makeParts() having given the box a QVBoxLayout.
CreateCustomSeedDialog::CreateCustomSeedDialog(ProviderContainer& container, QWidget* context, Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts), context),
      controller_(container.read(customSeedControllerProvider)),
      form_(parts.form),
      name_(parts.name->lineEdit()),
      antonym_(parts.antonym->lineEdit()),
      nameCheck_(parts.name->validated()),
      antonymCheck_(parts.antonym->validated()),
      cancel_(parts.cancel),
      submit_(parts.submit),
      banner_(static_cast<QVBoxLayout*>(parts.bannerBox->layout())),
      hooks_(parts.hooks) {
    setObjectName(QStringLiteral("create-custom-seed-dialog"));
    // The blank test comes first, so a name of spaces only asks for a name. The antonym below has
    // no such test because it is optional.
    parts.name->setCheck([this]() -> std::optional<QString> {
        if (name_->text().trimmed().isEmpty()) {
            return appInlineText(this, "请输入种子名称", "請輸入種子名稱", "Please enter seed name");
        }
        return customSeedNameLengthMessage(this, name_->text());
    });
    parts.antonym->setCheck([this] { return customSeedNameLengthMessage(this, antonym_->text()); });
    // The returned task is dropped: a QCoro coroutine runs on without its handle, and
    // createCustomSeed() catches its own errors.
    parts.hooks->onSubmit = [this] { createCustomSeed(); };
    parts.hooks->onShowMissing = [this] { validate(); };
    connect(parts.name, &GoalFormTextField::changed, this, [this] { sync(); });
    connect(parts.antonym, &GoalFormTextField::changed, this, [this] { sync(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    controller_->listen(this, [this](const CustomSeedState&) { sync(); });
    // No field has changed yet, so the first button state has to be set by hand: an empty name
    // makes ready() false.
    sync();
}

// isVisible() is also false while a parent is hidden, so the result is empty until the dialog
// itself is on screen.
QString CreateCustomSeedDialog::bannerText() const {
    auto* banner = banner_->parentWidget()->findChild<AppFormErrorBanner*>();
    return banner && banner_->parentWidget()->isVisible() ? banner->text() : QString();
}

// Applies the same limits as the field checks but shows no message, so sync() can ask it on each
// edit.
bool CreateCustomSeedDialog::ready() const {
    const QString name = name_->text().trimmed();
    return !name.isEmpty() && name.size() <= CustomSeedNameInputFormatter::maxLength &&
           antonym_->text().trimmed().size() <= CustomSeedNameInputFormatter::maxLength;
}

void CreateCustomSeedDialog::sync() {
    const bool loading = controller_->state().isLoading;
    cancel_->setEnabled(!loading);
    submit_->setReady(ready());
    submit_->setSubmitting(loading);
    // Messages stay away until validate() has run once, so a fresh form does not complain about an
    // empty name; from then on they follow each edit.
    if (autovalidate_) {
        nameCheck_->validate();
        antonymCheck_->validate();
    }
}

bool CreateCustomSeedDialog::validate() {
    autovalidate_ = true;
    sync();
    return validateAppForm(form_);
}

QCoro::Task<> CreateCustomSeedDialog::createCustomSeed() {
    if (controller_->state().isLoading) {
        co_return;
    }
    // validate() has to stand first: with ready() in front, an unfinished form would be turned
    // down without its messages appearing.
    if (!validate() || !ready()) {
        co_return;
    }
    // Also resets submissionError_, so that a value found there after the wait belongs to this
    // attempt and not to an earlier one.
    showSubmissionError(nullptr);
    const QString positive = name_->text().trimmed();
    const QString antonym = antonym_->text().trimmed();
    // A blank antonym is sent as no value, not as an empty string.
    const std::optional<QString> negative = antonym.isEmpty() ? std::nullopt : std::optional<QString>(antonym);
    // Taken before the wait, since the dialog may be destroyed during it. The lambda below uses
    // copies of the controller pointer and the texts for the same reason.
    const auto self = guardOf(this);
    std::shared_ptr<CustomSeedController> controller = controller_;
    try {
        auto creating = AppFormSubmission::run<bool>(
            this,
            [self](std::exception_ptr error) {
                if (self) {
                    self->showSubmissionError(error);
                }
            },
            [controller, positive, negative] { return controller->createSeed(positive, negative); },
            &customSeedControllerProvider);
        const bool created = co_await std::move(creating);
        if (!self) {
            co_return;
        }
        if (created) {
            dismissAppDialog(this);
            co_return;
        }
        // The error callback may already have filled the banner with the actual exception. Only
        // when it has not does the controller's failure go there, so a false result still gets an
        // explanation.
        if (!submissionError_) {
            showSubmissionError(goalSaveFailureError(this, controller->state().failure));
        }
    } catch (...) {
        if (self) {
            self->showSubmissionError(std::current_exception());
        }
    }
}

void CreateCustomSeedDialog::showSubmissionError(std::exception_ptr error) {
    submissionError_ = error;
    QWidget* box = banner_->parentWidget();
    // takeAt() hands over the layout item but leaves its widget a child of the box. Without
    // deleting both, the old banner would remain and bannerText() could find it.
    while (QLayoutItem* item = banner_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (error) {
        banner_->addWidget(new AppFormErrorBanner(error, goalErrorText(AppLocalizations::of(this), error)));
    }
    box->setVisible(bool(error));
}

}  // namespace verdane
