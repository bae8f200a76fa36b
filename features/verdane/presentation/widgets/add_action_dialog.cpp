/*
 * Runs the form for a new action from its fields to a saved request. makeParts() creates the child
 * widgets first, because the base dialog takes them as constructor parameters; the constructor
 * then fills in the hooks and connects the signals. sync() derives the state of buttons, spinner
 * and banner from submitting_, hasError_ and aiRunning_. submitAction() passes the request to the
 * create callback and on success stores it in the shared saved_ slot, which showAddActionDialog()
 * reads once the dialog has closed. After a wait, the coroutines of the dialog check that it still
 * exists.
 */
#include "features/verdane/presentation/widgets/add_action_dialog.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/presentation/widgets/action_ai_hooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/presentation/widgets/action_dialog_fit.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_form_body.h"
#include "features/verdane/presentation/widgets/action_form_texts.h"
#include "features/verdane/presentation/widgets/image_selection_widget.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The content field's AI assist button, carried inside the field at its right
// end: the assistant glyph painted in a square touch target. As the button's
// text the glyph took the symbol font's whole line height.
class AddActionAssistButton : public QToolButton {
public:
    explicit AddActionAssistButton(QWidget* parent) : QToolButton(parent) {
        setFixedSize(40, 40);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class draws the button's own background first, so the glyph ends up on top of
        // it.
        QToolButton::paintEvent(event);
        QPainter painter(this);
        QColor color = palette().color(QPalette::ButtonText);
        if (!isEnabled()) {
            color.setAlphaF(0.38f);
        }
        paintVerdaneIcon(painter, rect(), verdaneAssistantIcon, 20, color);
    }
};

}  // namespace

// Carries the widgets from makeParts() into the constructor, which needs them twice: for the base
// class parameters and for its own members.
struct AddActionDialog::Parts {
    // What the submit button runs, set once the dialog exists.
    struct Hooks {
        std::function<void()> onSubmit, onShowMissing;
    };
    std::shared_ptr<Hooks> hooks;
    ActionFormBody* body;
    ImageSelectionWidget* images;
    QPushButton* cancel;
    AppFormSubmitButton* submit;
    QWidget* bannerBox;
};

AddActionDialog::Parts AddActionDialog::makeParts(ProviderContainer& container, QWidget* context) {
    Parts parts{};
    parts.body = new ActionFormBody(container, {}, context);
    parts.images = new ImageSelectionWidget(container, {}, 3, context);
    parts.body->addSection(parts.images);
    parts.cancel = new QPushButton(ActionFormTexts::cancel(context));
    parts.cancel->setObjectName(QStringLiteral("add-action-cancel"));
    parts.cancel->setFlat(true);
    parts.hooks = std::make_shared<Parts::Hooks>();
    // The submit button is made before the dialog exists, so its callbacks share this object and
    // look up the functions at the time of the call. Until the constructor has set them, a call
    // would throw std::bad_function_call.
    const std::shared_ptr<Parts::Hooks> hooks = parts.hooks;
    parts.submit = new AppFormSubmitButton(
        appInlineText(context, "创建", "建立", "Create"),
        {.onSubmit = [hooks] { hooks->onSubmit(); }, .onShowMissing = [hooks] { hooks->onShowMissing(); }});
    parts.submit->setObjectName(QStringLiteral("add-action-submit"));
    parts.bannerBox = new QWidget;
    auto* bannerLayout = new QVBoxLayout(parts.bannerBox);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    // The box stays hidden until showSubmissionError() puts a banner in it.
    parts.bannerBox->hide();
    return parts;
}

AddActionDialog::AddActionDialog(ProviderContainer& container, CreateCallback onCreate, Saved saved, QWidget* context)
    : AddActionDialog(container, std::move(onCreate), std::move(saved), context, makeParts(container, context)) {}

AddActionDialog::AddActionDialog(ProviderContainer& container, CreateCallback onCreate, Saved saved, QWidget* context,
                                 Parts parts)
    : AppAdaptiveAlertDialog(
          [&] {
              // The base class is built before this dialog's members, so this lambda, called on
              // the spot, may use parts but none of the members.
              AppAdaptiveAlertDialogParams params;
              params.title = AppDialogTitle(appInlineText(context, "新增行为", "新增行為", "Add Action"));
              params.content = parts.body;
              params.actions = {parts.cancel, parts.submit};
              params.errorBanner = parts.bannerBox;
              params.maxWidth = 720;
              params.scrollable = true;
              return params;
          }(),
          context),
      onCreate_(std::move(onCreate)),
      saved_(std::move(saved)),
      body_(parts.body),
      images_(parts.images),
      cancel_(parts.cancel),
      submit_(parts.submit),
      banner_(static_cast<QVBoxLayout*>(parts.bannerBox->layout())),
      container_(container) {
    setObjectName(QStringLiteral("add-action-dialog"));
    new ActionDialogFit(this, 640);
    // The spinner is a child of the submit button and sits in no layout, so sync() has to place
    // it.
    submitSpinner_ = new ActionBusyIndicator(18, std::nullopt, submit_);
    submitSpinner_->hide();
    // The predicate tells whether closing is fine, hence the negation.
    new AppDialogCloseGuard(this, [this] { return !hasUnsavedChanges(); });
    parts.hooks->onSubmit = [this] { submitAction(); };
    parts.hooks->onShowMissing = [this] { validate(); };
    connect(images_, &ImageSelectionWidget::selectionSettled, this, [this] { sync(); });
    connect(body_, &ActionFormBody::changed, this, [this] { sync(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { dismiss(false); });
    addAiAssist();
    sync();
}

void AddActionDialog::addAiAssist() {
    const ActionAiAssist assist = *container_.read(actionAiAssistProvider);
    // Without an assist function or with the plugin off, the AI button and its error label are not
    // created. sync() and aiErrorText() test them for null for that reason.
    if (!assist || !container_.read(pluginControllerProvider)->isEnabled(plugin_ids::actionRecordDraft)) {
        return;
    }
    aiButton_ = new AddActionAssistButton(body_);
    aiButton_->setObjectName(QStringLiteral("add-action-ai-assist"));
    aiButton_->setToolTip(appInlineText(this, "AI 辅助填写", "AI 輔助填寫", "AI assist"));
    connect(aiButton_, &QToolButton::clicked, this, [this] { tasks_.start(runAiAssist()); });
    body_->carryInContentField(aiButton_);
    // Right under the content field, and out of the layout while there is no error.
    aiError_ = new QLabel(body_);
    aiError_->setObjectName(QStringLiteral("add-action-ai-error"));
    aiError_->setWordWrap(true);
    aiError_->setAccessibleDescription(QStringLiteral("live"));
    QPalette palette = aiError_->palette();
    palette.setColor(QPalette::WindowText, AppTheme::of(this)->scheme.error);
    aiError_->setPalette(palette);
    aiError_->hide();
    body_->addContentAccessory(aiError_);
    // Every change of the content clears the AI error.
    connect(body_->contentEdit(), &QPlainTextEdit::textChanged, this, [this] {
        aiError_->hide();
        aiError_->clear();
        sync();
    });
}

// isVisibleTo() asks whether the label would show along with the dialog, so the text is reported
// even if the dialog itself is not on screen.
QString AddActionDialog::aiErrorText() const { return aiError_ && aiError_->isVisibleTo(this) ? aiError_->text() : QString(); }

QCoro::Task<> AddActionDialog::runAiAssist() {
    // The function is copied into the coroutine, so it stays valid across the wait.
    const ActionAiAssist assist = *container_.read(actionAiAssistProvider);
    // A second run is refused while one is under way, which includes the time its warning is open.
    if (!assist || aiRunning_) {
        co_return;
    }
    const auto self = guardOf(this);
    aiRunning_ = true;
    aiError_->hide();
    sync();
    auto running = assist(this, container_, body_->values().content.trimmed());
    const ActionAiAssistOutcome outcome = co_await std::move(running);
    if (!self) {
        co_return;
    }
    if (outcome.draft) {
        const ActionAiDraft& draft = *outcome.draft;
        QPlainTextEdit* content = body_->contentEdit();
        // Setting the text fires textChanged, whose handler clears the AI error and calls sync().
        // aiRunning_ is still true then, so the AI button stays disabled.
        content->setPlainText(draft.title);
        content->moveCursor(QTextCursor::End);
        if (!draft.description.isEmpty()) {
            body_->descriptionEdit()->setPlainText(draft.description);
        }
        // Any type other than exactly "NEGATIVE" counts as positive. Content and type are
        // overwritten by every draft, while the remaining fields keep what the user entered when
        // the draft has nothing for them.
        body_->setType(draft.type == u"NEGATIVE" ? domain::ActionType::negative : domain::ActionType::positive);
        if (draft.actionRank) {
            body_->setRank(*draft.actionRank);
        }
        if (!draft.seedIds.isEmpty()) {
            body_->setSeedIds(draft.seedIds);
        }
        if (!draft.customSeedIds.isEmpty()) {
            body_->setCustomSeedIds(draft.customSeedIds);
        }
        if (!draft.goalIds.isEmpty()) {
            body_->setGoalIds(draft.goalIds);
        }
        if (!draft.seedPartner.isEmpty()) {
            body_->partnerEdit()->setText(draft.seedPartner);
        }
        aiError_->hide();
        if (!draft.warning.isEmpty()) {
            const QString warning = draft.warning;
            const QString title = appInlineText(this, "AI 提醒", "AI 提醒", "AI Reminder");
            const QString button = appInlineText(this, "我知道了", "我知道了", "Got it");
            auto showing = showAppAnchoredDialog(this, [warning, title, button] {
                auto* ok = new QPushButton(button);
                auto* text = new QLabel(warning);
                text->setWordWrap(true);
                auto* dialog = new AppAdaptiveAlertDialog({.title = title, .content = text, .actions = {ok}});
                dialog->setObjectName(QStringLiteral("add-action-ai-warning"));
                QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
                return dialog;
            });
            // The run counts as finished only after the warning is closed, and the dialog may be
            // gone by then, so the guard is tested again.
            co_await std::move(showing);
            if (!self) {
                co_return;
            }
        }
    } else if (outcome.error) {
        aiError_->setText(*outcome.error);
        aiError_->show();
    }
    // Reached after a draft, an error or neither. The early returns above skip it only when there
    // is no dialog left to update.
    aiRunning_ = false;
    sync();
}

// The body knows nothing of the chosen images or of a running submission, so both are added before
// the comparison.
bool AddActionDialog::hasUnsavedChanges() const {
    ActionFormValues values = body_->values();
    values.newImages = images_->selectedImages();
    values.submitting = submitting_;
    return actionAddHasUnsavedChanges(values);
}

QString AddActionDialog::bannerText() const {
    auto* banner = banner_->parentWidget()->findChild<AppFormErrorBanner*>();
    // A banner from an earlier attempt stays in its hidden box until it is replaced, so hasError_
    // decides whether its text still counts.
    return banner && hasError_ ? banner->text() : QString();
}

// Description and partner text are trimmed and left unset when blank, so "  " is sent as no value
// and not as an empty string. The permission goes along only with a partner user id.
domain::CreateActionRequest AddActionDialog::buildRequest() const {
    const ActionFormValues values = body_->values();
    domain::CreateActionRequest request;
    request.title = values.content.trimmed();
    const QString description = values.description.trimmed();
    if (!description.isEmpty()) {
        request.description = description;
    }
    request.type = values.type;
    request.actionRank = values.rank;
    request.seedIds = values.seedIds;
    request.customSeedIds = values.customSeedIds;
    request.goalIds = values.goalIds;
    request.seedPartnerUserId = values.partnerUserId;
    if (values.partnerUserId) {
        request.seedPartnerPermission = values.partnerPermission;
    }
    const QString partner = values.partnerText.trimmed();
    if (!partner.isEmpty()) {
        request.seedPartner = partner;
    }
    return request;
}

bool AddActionDialog::validate() { return body_->validate(); }

QCoro::Task<> AddActionDialog::submitAction() {
    // The first test stops a second submission while one is running. The later ones leave the form
    // untouched, so the user can go on editing.
    if (submitting_ || !validate() || !body_->ready()) {
        co_return;
    }
    const auto self = guardOf(this);
    submitting_ = true;
    hasError_ = false;
    sync();
    try {
        const domain::CreateActionRequest request = buildRequest();
        const QStringList images = images_->selectedImages();
        const CreateCallback onCreate = onCreate_;
        // An error can be delivered after the dialog has been destroyed, so the receiver holds the
        // guard and not a bare this.
        AppFormSubmission::Receiver receiver = [self](std::exception_ptr error) {
            if (self) {
                self->showSubmissionError(std::move(error));
            }
        };
        // The lambda captures copies of the callback, the request and the images, so the create
        // call does not depend on the dialog's members while it runs.
        auto running = AppFormSubmission::run<bool>(
            this, receiver, [onCreate, request, images]() { return onCreate(request, images); },
            &verdaneControllerProvider);
        const bool saved = co_await std::move(running);
        if (!self) {
            co_return;
        }
        if (!saved) {
            // If the receiver has already shown a specific error, the general text must not
            // replace it.
            if (!self->hasError_) {
                self->showSubmissionError(nullptr, ActionFormTexts::saveFailed(self.get()));
            }
        } else {
            *self->saved_ = request;
            // Comes after saved_ has been filled, since showAddActionDialog() returns the stored
            // request once the dialog is closed.
            self->dismiss(true);
        }
    } catch (...) {
        if (self) {
            self->showSubmissionError(std::current_exception());
        }
    }
    // Runs after success too: dismiss() merely queues the closing, so the dialog is still alive
    // here.
    if (self) {
        self->submitting_ = false;
        self->sync();
    }
}

// Closing is put off to the next turn of the event loop, so that the click handler or coroutine
// that asked for it can finish first. dismissing_ lets the first call win: a cancel that follows a
// successful save queues nothing.
void AddActionDialog::dismiss(bool saved) {
    if (dismissing_) {
        return;
    }
    dismissing_ = true;
    const QPointer<AddActionDialog> self(this);
    QTimer::singleShot(0, this, [self, saved] {
        if (!self) {
            return;
        }
        if (saved) {
            closeAppDialog(self, true);
        } else {
            dismissAppDialog(self);
        }
    });
}

void AddActionDialog::showSubmissionError(std::exception_ptr error, std::optional<QString> message) {
    // takeAt() hands over the layout item but does not delete its widget, so the two are disposed
    // of separately. The widget is hidden at once because deleteLater() acts only later.
    while (QLayoutItem* item = banner_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* banner = new AppFormErrorBanner(std::move(error), std::move(message));
    banner->setObjectName(QStringLiteral("add-action-error"));
    banner_->addWidget(banner);
    banner_->parentWidget()->show();
    // Without this flag the next sync() would hide the banner again.
    hasError_ = true;
}

void AddActionDialog::sync() {
    submit_->setReady(body_->ready());
    submit_->setSubmitting(submitting_);
    cancel_->setEnabled(!submitting_);
    // The label is emptied while submitting, since the spinner is drawn in the middle of the
    // button. A spinner 18 wide in a button 100 wide goes to x = (100 - 18) / 2 = 41.
    submit_->setText(submitting_ ? QString() : appInlineText(this, "创建", "建立", "Create"));
    submitSpinner_->setVisible(submitting_);
    submitSpinner_->move((submit_->width() - submitSpinner_->width()) / 2,
                         (submit_->height() - submitSpinner_->height()) / 2);
    // This hides the box but does not show it; showing is left to showSubmissionError().
    if (!hasError_) {
        banner_->parentWidget()->hide();
    }
    if (aiButton_) {
        // The assist works from the content text, so the button needs something other than white
        // space there.
        aiButton_->setEnabled(!aiRunning_ && !body_->values().content.trimmed().isEmpty());
    }
}

QCoro::Task<std::optional<domain::CreateActionRequest>> showAddActionDialog(QWidget* context,
                                                                            ProviderContainer& container,
                                                                            AddActionDialog::CreateCallback onCreate) {
    // The dialog answers with a mere true, so the request travels through this slot, which is
    // shared with the dialog and outlives it.
    auto saved = std::make_shared<std::optional<domain::CreateActionRequest>>();
    // The container is captured as a pointer and must outlive the dialog.
    ProviderContainer* shared = &container;
    auto showing = showAppAnchoredDialog(
        context, [context, shared, onCreate, saved] { return new AddActionDialog(*shared, onCreate, saved, context); });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // A cancelled dialog leaves the slot empty, so the result is nullopt even if the dialog gave
    // an answer.
    if (!answer || !*saved) {
        co_return std::nullopt;
    }
    co_return **saved;
}

}  // namespace verdane
