/*
 * Lets the user collect local photos for a new record and turns pick failures into readable text.
 * The widget starts its controller with no existing images, so only the added list matters here.
 * Each controller notification redraws the section, and a changed list is also passed to the host.
 * A failure stays in the controller's state and is drawn as a banner under the photos. The two
 * text functions are free functions, and the edit widget also uses the one for refused files.
 */
#include "features/verdane/presentation/widgets/image_selection_widget.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/error/app_exceptions.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/application/action_images_controller.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "core/widgets/controls/app_wrap_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

// Rethrowing is how the type behind the exception_ptr is found, so the pointer must not be null.
// An AppException gives the prefix plus its feature message; anything else gives the generic
// sentence without the prefix.
QString actionImageRefusalText(const QWidget* context, const std::exception_ptr& error) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString prefix = l10n.pick(QStringLiteral("处理图片失败: "), QStringLiteral("處理圖片失敗: "),
                                     QStringLiteral("Failed to process image: "));
    try {
        std::rethrow_exception(error);
    } catch (const AppException& refused) {
        return prefix + featureError(l10n, refused);
    } catch (...) {
        // Never an internal failure text: the generic message alone.
        return appInlineText(context, "选择图片失败", "選擇圖片失敗", "Failed to select image");
    }
}

// A failure in the processing stage goes through the refusal text and its prefix. For other stages
// only validation and cache exceptions show their own message, without a prefix, and the rest fall
// back to the generic sentence.
QString actionImagesFailureText(const QWidget* context, const ActionImagesFailure& failure) {
    if (failure.stage == ActionImagesFailure::Stage::processing) {
        return actionImageRefusalText(context, failure.error);
    }
    try {
        std::rethrow_exception(failure.error);
    } catch (const ValidationException& refused) {
        return featureError(AppLocalizations::of(context), refused);
    } catch (const CacheException& refused) {
        return featureError(AppLocalizations::of(context), refused);
    } catch (...) {
        return appInlineText(context, "选择图片失败", "選擇圖片失敗", "Failed to select image");
    }
}

ImageSelectionWidget::ImageSelectionWidget(ProviderContainer& container,
                                           std::function<void(const QStringList&)> onImagesChanged, int maxImages,
                                           QWidget* parent)
    : QWidget(parent),
      controller_(std::make_shared<ActionImagesController>(container, QStringList{}, maxImages)),
      onImagesChanged_(std::move(onImagesChanged)) {
    setObjectName(QStringLiteral("image-selection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    // The redraw comes before the comparison because a new failure or processing flag must show
    // even when the list is unchanged; the host hears nothing in that case.
    controller_->listen(this, [this](const ActionImagesState& state) {
        rebuild();
        if (state.added == reported_) {
            return;
        }
        // Must be worked out before reported_ is overwritten. Going from 1 to 3 photos scrolls the
        // section into view; going from 3 to 2 leaves the form where it is.
        const bool grew = state.added.size() > reported_.size();
        reported_ = state.added;
        if (grew) {
            // The new photos show even where the form runs past its fold.
            appRevealWhenLaidOut(this);
        }
        if (onImagesChanged_) {
            onImagesChanged_(reported_);
        }
    });
    rebuild();
}

ImageSelectionWidget::~ImageSelectionWidget() = default;

const QStringList& ImageSelectionWidget::selectedImages() const { return controller_->state().added; }

bool ImageSelectionWidget::processing() const { return controller_->state().processing; }

// Built from the controller's current failure with the same function as the banner, so both give
// the same text. Empty when there is no failure.
std::optional<QString> ImageSelectionWidget::errorMessage() const {
    const std::optional<ActionImagesFailure>& failure = controller_->state().failure;
    return failure ? std::optional<QString>(actionImagesFailureText(this, *failure)) : std::nullopt;
}

// Failures need no handling here, since rebuild() draws them from the state. The guard covers a
// form closed while the picker is still open.
QCoro::Task<> ImageSelectionWidget::pickMultipleImages() {
    const auto self = guardOf(this);
    auto picking = controller_->pick();
    const bool picked = co_await std::move(picking);
    if (self && picked) {
        Q_EMIT self->selectionSettled();
    }
}

void ImageSelectionWidget::removeImage(int index) { controller_->removeAdded(index); }

void ImageSelectionWidget::rebuild() {
    // The rebuild may have been started by a tap on one of these widgets, so they are hidden at
    // once but deleted only when control is back in the event loop.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const ActionImagesState& state = controller_->state();
    const QStringList& selected = state.added;
    const bool processing = state.processing;
    const int maxImages = controller_->maxImages();
    layout_->addWidget(actionPhotosHeader(this, processing));
    // With no photos only the pick box appears; the count label belongs to the grid branch.
    if (selected.isEmpty()) {
        layout_->addWidget(actionPickFromGalleryBox(this, !processing, [this] { pickMultipleImages(); }));
    } else {
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("image-selection-grid"));
        auto* wrap = new AppWrapLayout(8, 8, grid);
        for (const QString& path : selected) {
            // The tile remembers its path and looks up the index when tapped, as earlier removals
            // may have moved the photo.
            wrap->addWidget(new ActionImageTile(
                path, [this, path] { showLocalImageViewer(this, path); },
                [this, path] { removeImage(int(selectedImages().indexOf(path))); }));
        }
        // With a limit of 3, two photos leave the add tile in place and a third removes it.
        if (selected.size() < maxImages) {
            auto* more = new ActionAddImageTile([this] { pickMultipleImages(); });
            more->setEnabled(!processing);
            wrap->addWidget(more);
        }
        layout_->addWidget(grid);
        auto* count = new QLabel(actionPhotoCountText(this, int(selected.size()), maxImages));
        count->setObjectName(QStringLiteral("image-selection-count"));
        count->setAlignment(Qt::AlignCenter);
        QPalette palette = count->palette();
        palette.setColor(QPalette::WindowText, appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75)));
        count->setPalette(palette);
        layout_->addWidget(count);
    }
    // Checked apart from the list, so a refused pick shows its banner below photos chosen earlier
    // as well as below the empty pick box.
    if (state.failure) {
        auto* banner = new AppFormErrorBanner(state.failure->error, actionImagesFailureText(this, *state.failure));
        banner->setObjectName(QStringLiteral("image-selection-error"));
        layout_->addWidget(banner);
        // The photos come last in a long form: the message must not stay below its fold.
        appRevealWhenLaidOut(banner);
    }
}

}  // namespace verdane
