#include "features/verdane/presentation/widgets/image_selection_widget.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/error/app_exceptions.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/image_service.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/presentation/widgets/action_image_check.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "core/widgets/controls/app_wrap_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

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

ImageSelectionWidget::ImageSelectionWidget(ProviderContainer& container,
                                           std::function<void(const QStringList&)> onImagesChanged, int maxImages,
                                           QWidget* parent)
    : QWidget(parent),
      images_(container.read(imageServiceProvider)),
      onImagesChanged_(std::move(onImagesChanged)),
      maxImages_(maxImages) {
    setObjectName(QStringLiteral("image-selection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    rebuild();
}

QCoro::Task<> ImageSelectionWidget::pickMultipleImages() {
    const std::shared_ptr<ImageService> images = images_;
    const int wanted = maxImages_ - int(selected_.size());
    auto selecting = processImageSelection([images, wanted]() { return images->pickMultipleFromGallery(wanted); });
    co_await std::move(selecting);
}

QCoro::Task<> ImageSelectionWidget::processImageSelection(std::function<QCoro::Task<QStringList>()> pick) {
    if (processing_) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<ImageService> images = images_;
    processing_ = true;
    error_ = nullptr;
    errorMessage_.reset();
    rebuild();
    try {
        auto picking = pick();
        const QStringList picked = co_await std::move(picking);
        if (!self) {
            co_return;
        }
        QStringList processed;
        bool refused = false;
        for (const QString& file : picked) {
            try {
                auto processing = images->processImage(file);
                QString ready = co_await std::move(processing);
                auto checking = ensureActionImageDecodes(ready);
                co_await std::move(checking);
                processed.append(ready);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                if (self) {
                    self->error_ = error;
                    self->errorMessage_ = actionImageRefusalText(self.get(), error);
                }
                try {
                    std::rethrow_exception(error);
                } catch (const ProcessingException&) {
                    images->cleanupTempFile(file);
                } catch (...) {
                }
                // Nothing of this pick joins; copies already made go too.
                images->cleanupTempFiles(processed);
                refused = true;
            }
            if (!self) {
                co_return;
            }
            if (refused) {
                break;
            }
        }
        if (!refused && !processed.isEmpty()) {
            QStringList next = selected_ + processed;
            const QStringList beyond = next.mid(maxImages_);
            images->cleanupTempFiles(beyond);
            selected_ = next.mid(0, maxImages_);
            processing_ = false;
            rebuild();
            // The new photos show even where the form runs past its fold.
            appRevealWhenLaidOut(this);
            if (onImagesChanged_) {
                onImagesChanged_(selected_);
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self) {
            self->error_ = error;
            try {
                std::rethrow_exception(error);
            } catch (const ValidationException& refused) {
                self->errorMessage_ = featureError(AppLocalizations::of(self.get()), refused);
            } catch (const CacheException& refused) {
                self->errorMessage_ = featureError(AppLocalizations::of(self.get()), refused);
            } catch (...) {
                self->errorMessage_ =
                    appInlineText(self.get(), "选择图片失败", "選擇圖片失敗", "Failed to select image");
            }
        }
    }
    if (self) {
        self->processing_ = false;
        self->rebuild();
        Q_EMIT self->selectionSettled();
    }
}

void ImageSelectionWidget::removeImage(int index) {
    if (index < 0 || index >= selected_.size()) {
        return;
    }
    const QString removed = selected_.takeAt(index);
    rebuild();
    if (onImagesChanged_) {
        onImagesChanged_(selected_);
    }
    if (removed.contains(QStringLiteral("_compressed"))) {
        images_->cleanupTempFile(removed);
    }
}

void ImageSelectionWidget::rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    layout_->addWidget(actionPhotosHeader(this, processing_));
    if (selected_.isEmpty()) {
        layout_->addWidget(actionPickFromGalleryBox(this, !processing_, [this] { pickMultipleImages(); }));
    } else {
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("image-selection-grid"));
        auto* wrap = new AppWrapLayout(8, 8, grid);
        for (int i = 0; i < selected_.size(); ++i) {
            const QString path = selected_[i];
            wrap->addWidget(new ActionImageTile(
                path, [this, path] { showLocalImageViewer(this, path); },
                [this, path] { removeImage(int(selected_.indexOf(path))); }));
        }
        if (selected_.size() < maxImages_) {
            auto* more = new ActionAddImageTile([this] { pickMultipleImages(); });
            more->setEnabled(!processing_);
            wrap->addWidget(more);
        }
        layout_->addWidget(grid);
        auto* count = new QLabel(actionPhotoCountText(this, int(selected_.size()), maxImages_));
        count->setObjectName(QStringLiteral("image-selection-count"));
        count->setAlignment(Qt::AlignCenter);
        QPalette palette = count->palette();
        palette.setColor(QPalette::WindowText, appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75)));
        count->setPalette(palette);
        layout_->addWidget(count);
    }
    if (error_) {
        auto* banner = new AppFormErrorBanner(error_, errorMessage_);
        banner->setObjectName(QStringLiteral("image-selection-error"));
        layout_->addWidget(banner);
        // The photos come last in a long form: the message must not stay below its fold.
        appRevealWhenLaidOut(banner);
    }
}

}  // namespace verdane
