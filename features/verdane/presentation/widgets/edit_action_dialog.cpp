/*
 * Builds the edit dialog, keeps its controls in step with the form and runs one save at a time.
 * The widgets are made before the base class exists, handed to it as parameters, and only then
 * wired to the dialog. Edits in the form or the images end in sync(), which works out the button,
 * spinner and banner states afresh. A submit passes validation, sends a snapshot of the form to
 * the controller, and showOutcome() then either closes the dialog or fills the banner. The flags
 * submitting_, hasError_ and dismissing_ tie these paths together, so set them before calling
 * sync().
 */
#include "features/verdane/presentation/widgets/edit_action_dialog.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/error/app_exceptions.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/verdane/application/action_edit.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/presentation/widgets/action_dialog_fit.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_form_body.h"
#include "features/verdane/presentation/widgets/action_form_texts.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/verdane/presentation/widgets/image_edit_widget.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// "操作失败，且有 N 张已上传图片未能自动清理" and its translations.
QString editActionLeftoverText(const QWidget* context, int count) {
    const QString n = QString::number(count);
    return AppLocalizations::of(context).pick(
        QStringLiteral("操作失败，且有 ") + n + QStringLiteral(" 张已上传图片未能自动清理"),
        QStringLiteral("操作失敗，且有 ") + n + QStringLiteral(" 張已上傳圖片未能自動清理"),
        count == 1
            ? QStringLiteral("The operation failed, and 1 uploaded image file could not be cleaned up automatically.")
            : QStringLiteral("The operation failed, and ") + n +
                  QStringLiteral(" uploaded image files could not be cleaned up automatically."));
}

// The save itself succeeded here, so the text is a notice and not an error. showOutcome() asks for
// it only above zero; English alone needs a singular, so 1 gives "1 old image file" and 3 gives "3
// old image files".
QString editActionOldImagesLeftText(const QWidget* context, int count) {
    const QString n = QString::number(count);
    return AppLocalizations::of(context).pick(
        QStringLiteral("行为已保存，但有 ") + n + QStringLiteral(" 张旧图片未能从服务器删除"),
        QStringLiteral("行為已儲存，但有 ") + n + QStringLiteral(" 張舊圖片未能從伺服器刪除"),
        count == 1 ? QStringLiteral("Action saved, but 1 old image file could not be deleted from the server.")
                   : QStringLiteral("Action saved, but ") + n +
                         QStringLiteral(" old image files could not be deleted from the server."));
}

QString editActionUpdateFailedPrefix(const QWidget* context) {
    return appInlineText(context, "更新失败: ", "更新失敗: ", "Failed to update: ");
}

// The banner text of a failed save (never an internal failure text).
QString editActionErrorText(const QWidget* context, const ActionEditOutcome& outcome) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    // A failed upload is tested first, so its text wins over that of an exception which came with
    // it. Past this point outcome.error must not be null, because rethrowing a null exception_ptr
    // is undefined; showOutcome() calls this only when an error is set.
    if (outcome.uploadFailed) {
        return appInlineText(context, "图片上传失败", "圖片上傳失敗", "Image upload failed");
    }
    // An exception_ptr can be inspected only by rethrowing it. The first matching handler wins, so
    // the queue refusal stands before the wider AppException to keep its prefix.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const ActionEditQueueRefusal& refused) {
        return editActionUpdateFailedPrefix(context) + featureError(l10n, refused.message());
    } catch (const AppException& failed) {
        return featureError(l10n, failed);
    } catch (...) {
        return ActionFormTexts::saveFailed(context);
    }
}

}  // namespace

struct EditActionDialog::Parts {
    // The submit button wants its callbacks at construction, when there is no dialog to call yet.
    // It gets lambdas that look in this shared struct, and the constructor fills the struct in
    // later. Until then the functions are empty, and calling one would throw.
    struct Hooks {
        std::function<void()> onSubmit, onShowMissing;
    };
    std::shared_ptr<Hooks> hooks;
    ActionFormBody* body;
    QWidget* localImages;
    ImageEditWidget* images;
    QPushButton* cancel;
    AppFormSubmitButton* submit;
    QWidget* bannerBox;
};

// Static because it runs before the base class is constructed: nothing here may depend on a dialog
// instance, so theme and language come from `context`.
EditActionDialog::Parts EditActionDialog::makeParts(ProviderContainer& container, const domain::ActionEntity& action,
                                                    QWidget* context) {
    Parts parts{};
    ActionFormBody::Options options;
    options.editing = true;
    options.seedRequired = !action.itemVersionId.has_value();
    options.initial = ActionFormValues::of(action);
    parts.body = new ActionFormBody(container, options, context);
    parts.localImages = new QWidget(context);
    parts.localImages->setObjectName(QStringLiteral("edit-action-local-images"));
    parts.body->addSection(parts.localImages);
    parts.images = new ImageEditWidget(container, action.imageNames, {}, context);
    parts.body->addSection(parts.images);
    parts.cancel = new QPushButton(ActionFormTexts::cancel(context));
    parts.cancel->setObjectName(QStringLiteral("edit-action-cancel"));
    parts.cancel->setFlat(true);
    parts.hooks = std::make_shared<Parts::Hooks>();
    // The button's lambdas each hold a copy of this pointer, so the hooks outlive the Parts value,
    // which is gone once the constructor returns.
    const std::shared_ptr<Parts::Hooks> hooks = parts.hooks;
    parts.submit = new AppFormSubmitButton(
        appInlineText(context, "更改", "儲存", "Save"),
        {.onSubmit = [hooks] { hooks->onSubmit(); }, .onShowMissing = [hooks] { hooks->onShowMissing(); }});
    parts.submit->setObjectName(QStringLiteral("edit-action-submit"));
    // The dialog keeps only this box's layout as banner_ and reaches the box again through
    // parentWidget(). It starts hidden so that an empty banner takes no room.
    parts.bannerBox = new QWidget;
    auto* bannerLayout = new QVBoxLayout(parts.bannerBox);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    parts.bannerBox->hide();
    return parts;
}

// `action` is copied into the delegated call, not moved: makeParts() reads the same object in the
// same argument list, and the order in which arguments are evaluated is not fixed.
EditActionDialog::EditActionDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context)
    : EditActionDialog(container, action, context, makeParts(container, action, context)) {}

EditActionDialog::EditActionDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context,
                                   Parts parts)
    : AppAdaptiveAlertDialog(
          [&] {
              // This runs before the base and the members exist, so it may use only `parts` and
              // `context`.
              AppAdaptiveAlertDialogParams params;
              params.title = AppDialogTitle(appInlineText(context, "编辑行为", "編輯行為", "Edit Action"));
              params.content = parts.body;
              params.actions = {parts.cancel, parts.submit};
              params.errorBanner = parts.bannerBox;
              params.maxWidth = 560;
              params.scrollable = true;
              return params;
          }(),
          context),
      container_(container),
      action_(std::move(action)),
      body_(parts.body),
      images_(parts.images),
      localImages_(parts.localImages),
      keptLocalImages_(action_.localImagePaths),
      cancel_(parts.cancel),
      submit_(parts.submit),
      banner_(static_cast<QVBoxLayout*>(parts.bannerBox->layout())) {
    setObjectName(QStringLiteral("edit-action-dialog"));
    new ActionDialogFit(this, 520);
    localWrap_ = new AppWrapLayout(8, 8, localImages_);
    // The spinner is a child of the button but sits in no layout, so sync() places it by hand.
    submitSpinner_ = new ActionBusyIndicator(18, std::nullopt, submit_);
    submitSpinner_->hide();
    // From here the button can reach the dialog. The returned task is dropped: a QCoro task starts
    // at once and goes on without its handle, which is why submitUpdate() has to check for itself
    // that the dialog still exists.
    parts.hooks->onSubmit = [this] { submitUpdate(); };
    parts.hooks->onShowMissing = [this] { validate(); };
    // The guard gets a function and not a value, so the answer reflects the form at the moment it
    // is asked.
    new AppDialogCloseGuard(this, [this] { return !hasUnsavedChanges(); });
    // The editor's own lists are read whenever they are needed.
    connect(images_, &ImageEditWidget::selectionSettled, this, [this] { sync(); });
    connect(images_, &ImageEditWidget::initialFilesReady, this, [this] { sync(); });
    connect(body_, &ActionFormBody::changed, this, [this] { sync(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { dismiss(std::nullopt); });
    rebuildLocalImages();
    sync();
}

// Drops every entry equal to `path`, so a path listed twice loses both tiles. Only the list
// changes; the file on disk is not touched here. `path` may belong to the callback of the very
// tile being removed, so don't read it after the rebuild.
void EditActionDialog::removeLocalImage(const QString& path) {
    keptLocalImages_.removeAll(path);
    rebuildLocalImages();
    sync();
}

// Makes all tiles anew from keptLocalImages_, so the list is the one source of what is shown. With
// no entries the whole section is hidden.
void EditActionDialog::rebuildLocalImages() {
    localWrap_->clear();
    localImages_->setVisible(!keptLocalImages_.isEmpty());
    const QString remove = appFeatureText(this, QStringLiteral("移除本地图片"));
    for (const QString& path : keptLocalImages_) {
        auto* tile = new ActionImageTile(
            path, [this, path] { showLocalImageViewer(this, path); }, [this, path] { removeLocalImage(path); });
        tile->deleteButton()->setToolTip(remove);
        tile->deleteButton()->setAccessibleName(remove);
        localWrap_->addWidget(tile);
    }
}

// Adds to the body's values what the body does not hold: the images and the saving flag. The
// unsaved-changes check and the request both start from here, so they judge the same state.
ActionFormValues EditActionDialog::values() const {
    ActionFormValues values = body_->values();
    values.keptImageNames = images_->keptImageNames();
    values.newImages = images_->newImages();
    values.keptLocalImages = keptLocalImages_;
    values.submitting = submitting_;
    return values;
}

bool EditActionDialog::ready() const { return body_->ready(); }

bool EditActionDialog::hasUnsavedChanges() const { return actionEditHasUnsavedChanges(action_, values()); }

// bannerText_ keeps its old text when a new save clears hasError_, so the flag decides whether it
// counts.
QString EditActionDialog::bannerText() const { return hasError_ ? bannerText_ : QString(); }

bool EditActionDialog::validate() { return body_->validate(); }

domain::UpdateActionRequest EditActionDialog::baseRequest() const {
    const ActionFormValues v = values();
    domain::UpdateActionRequest request;
    request.actionId = action_.id;
    request.title = v.content.trimmed();
    request.type = v.type;
    request.actionRank = v.rank;
    request.seedIds = v.seedIds;
    request.customSeedIds = v.customSeedIds;
    request.goalIds = v.goalIds;
    request.imageNames = v.keptImageNames;
    request.seedPartnerUserId = v.partnerUserId;
    // A permission is set only together with a partner; without one the request keeps its default.
    if (v.partnerUserId) {
        request.seedPartnerPermission = v.partnerPermission;
    }
    return request;
}

// Takes a snapshot for the controller: the action as it was opened, the request with the new
// values, and, beside the request, the new images and kept local paths. The request itself carries
// only the names of kept images.
ActionEdit EditActionDialog::edit() const {
    const ActionFormValues v = values();
    ActionEdit edit;
    edit.action = action_;
    edit.request = baseRequest();
    edit.description = v.description.trimmed();
    edit.partnerText = v.partnerText.trimmed();
    edit.newImages = images_->newImages();
    edit.keptLocalImages = keptLocalImages_;
    return edit;
}

QCoro::Task<> EditActionDialog::submitUpdate() {
    // submitting_ comes first, so a second click during a save does nothing at all. validate()
    // comes before ready(), so the form is checked even when ready() would then refuse.
    if (submitting_ || !validate() || !ready()) {
        co_return;
    }
    const auto self = guardOf(this);
    submitting_ = true;
    // Cleared before sync(), which then hides the banner of the previous attempt.
    hasError_ = false;
    sync();
    QWidget* navigator = AppFormSubmission::rootNavigatorOf(this);
    const std::shared_ptr<ActionController> controller = container_.read(verdaneControllerProvider);
    // The receiver can be called after the dialog is gone, hence the guard. It passes no message,
    // leaving the text to the banner, and showBanner() sets hasError_, which showOutcome() reads
    // later.
    AppFormSubmission::Receiver receiver = [self](std::exception_ptr error) {
        if (self) {
            self->showBanner(error, std::nullopt);
        }
    };
    // edit() is evaluated now, so changes made in the form during the save do not reach it. The
    // captured controller pointer keeps the controller alive even if the dialog closes meanwhile.
    auto saving = AppFormSubmission::runWithNavigator<ActionEditOutcome>(
        navigator, receiver, [controller, edit = edit()]() { return controller->editAction(edit); },
        &verdaneControllerProvider);
    const ActionEditOutcome outcome = co_await std::move(saving);
    // The dialog may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    // Even after a success the members below are still valid, because dismiss() puts the closing
    // off to a later turn of the event loop.
    showOutcome(outcome);
    submitting_ = false;
    sync();
}

void EditActionDialog::showOutcome(const ActionEditOutcome& outcome) {
    // Both conditions are needed: an outcome marked saved that also carries an error keeps the
    // dialog open and shows the error.
    if (outcome.saved && !outcome.error) {
        if (outcome.oldImagesLeft > 0) {
            RefreshSnackBarOptions orange;
            orange.backgroundColor = QColor(0xEF, 0x6C, 0x00);
            RefreshSnackBar::show(this, editActionOldImagesLeftText(this, outcome.oldImagesLeft), orange);
        }
        dismiss(true);
        return;
    }
    // An error replaces whatever the receiver showed. Without one, a banner already put up during
    // this save stays; otherwise the outcome's own message is used, or the general text.
    if (outcome.error) {
        showBanner(outcome.error, editActionErrorText(this, outcome));
    } else if (!hasError_) {
        showBanner(nullptr, outcome.failure ? outcome.failure->message() : ActionFormTexts::saveFailed(this));
    }
    // Each path above has left a text in bannerText_, so this adds a line to it. With uploadsLeft
    // at 2, the added line says that 2 uploaded image files could not be cleaned up.
    if (outcome.uploadsLeft > 0) {
        showBanner(outcome.error, bannerText_ + QLatin1Char('\n') + editActionLeftoverText(this, outcome.uploadsLeft));
    }
}

// Only the first call counts, since dismissing_ is never reset. No result means the user
// cancelled; a value becomes the dialog's answer.
void EditActionDialog::dismiss(std::optional<bool> result) {
    if (dismissing_) {
        return;
    }
    dismissing_ = true;
    const QPointer<EditActionDialog> self(this);
    // Waiting for the event loop lets the calling click handler or submitUpdate() finish with the
    // dialog before it closes.
    QTimer::singleShot(0, this, [self, result] {
        if (!self) {
            return;
        }
        if (result) {
            closeAppDialog(self, *result);
        } else {
            dismissAppDialog(self);
        }
    });
}

void EditActionDialog::showBanner(std::exception_ptr error, std::optional<QString> message) {
    // takeAt() only detaches the item: the widget must be hidden at once and deleted separately,
    // and the item itself freed here.
    while (QLayoutItem* item = banner_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* banner = new AppFormErrorBanner(error, message);
    banner->setObjectName(QStringLiteral("edit-action-error"));
    banner_->addWidget(banner);
    banner_->parentWidget()->show();
    // Read back from the widget, because without a message the banner chooses its own text.
    bannerText_ = banner->text();
    hasError_ = true;
}

// Derives all control states from ready(), submitting_ and hasError_, so it can be called after
// any change and as often as needed.
void EditActionDialog::sync() {
    submit_->setReady(ready());
    submit_->setSubmitting(submitting_);
    cancel_->setEnabled(!submitting_);
    submit_->setText(submitting_ ? QString() : appInlineText(this, "更改", "儲存", "Save"));
    submitSpinner_->setVisible(submitting_);
    // Centres the spinner where the label was blanked: a button 80 wide and a spinner 18 wide give
    // x = 31.
    submitSpinner_->move((submit_->width() - submitSpinner_->width()) / 2,
                         (submit_->height() - submitSpinner_->height()) / 2);
    // This only ever hides the box; showBanner() is what shows it.
    if (!hasError_) {
        banner_->parentWidget()->hide();
    }
}

QCoro::Task<bool> showEditActionDialog(QWidget* context, ProviderContainer& container, domain::ActionEntity action) {
    // A pointer lets the lambda capture the container without copying it. The container must
    // outlive the dialog, which keeps a reference to it.
    ProviderContainer* shared = &container;
    auto showing = showAppAnchoredDialog(
        context, [context, shared, action] { return new EditActionDialog(*shared, action, context); });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Closing without an answer counts as false, the same as no save.
    co_return answer && answer->toBool();
}

}  // namespace verdane
