#include "features/verdane/presentation/widgets/image_edit_widget.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/error/app_exceptions.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/image_service.h"
#include "core/localization/app_inline_text.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/media_providers.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_image_check.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/verdane/presentation/widgets/image_selection_widget.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The header's photo-library button.
class ImageEditPickButton : public QToolButton {
public:
    ImageEditPickButton() {
        setObjectName(QStringLiteral("image-edit-pick"));
        setFixedSize(40, 40);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        QColor color = appThemeAccentColor(this);
        if (!isEnabled()) {
            color.setAlphaF(0.35f);
        }
        paintVerdaneIcon(painter, rect(), actionIcons::photoLibrary, 22, color);
    }
};

void imageEditCleanUpLater(std::shared_ptr<ImageService> service, QStringList compressed) {
    QTimer::singleShot(0, [service, compressed] { service->cleanupTempFiles(compressed); });
}

}  // namespace

ImageEditWidget::ImageEditWidget(ProviderContainer& container, QStringList initialImageNames, Changed onImagesChanged,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      initialNames_(std::move(initialImageNames)),
      onImagesChanged_(std::move(onImagesChanged)),
      imageService_(container.read(imageServiceProvider)),
      kept_(initialNames_) {
    setObjectName(QStringLiteral("image-edit"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    rebuild();
    loadInitialFiles();
}

ImageEditWidget::~ImageEditWidget() {
    QStringList compressed;
    for (const QString& path : new_) {
        if (path.contains(QStringLiteral("_compressed"))) {
            compressed.append(path);
        }
    }
    if (!compressed.isEmpty()) {
        imageEditCleanUpLater(imageService_, compressed);
    }
}

QCoro::Task<> ImageEditWidget::loadInitialFiles() {
    const auto self = guardOf(this);
    QMap<QString, QString> files;
    if (!initialNames_.isEmpty()) {
        const std::shared_ptr<ImageFileCacheService> cache = container_.read(imageFileCacheServiceProvider);
        const QStringList names = initialNames_;
        for (const QString& name : names) {
            auto fetching = cache->getImageFile(name);
            const std::optional<QString> file = co_await std::move(fetching);
            if (!self) {
                co_return;
            }
            if (file) {
                files.insert(name, *file);
            }
        }
    }
    initialFiles_ = files;
    rebuild();
    Q_EMIT initialFilesReady();
}

QCoro::Task<> ImageEditWidget::pickMultipleImages() {
    if (totalImageCount() >= maxImages) {
        co_return;
    }
    const std::shared_ptr<ImageService> images = imageService_;
    const int wanted = maxImages - totalImageCount();
    auto selecting = processImageSelection([images, wanted]() { return images->pickMultipleFromGallery(wanted); });
    co_await std::move(selecting);
}

QCoro::Task<> ImageEditWidget::processImageSelection(std::function<QCoro::Task<QStringList>()> pick) {
    if (processing_) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<ImageService> images = imageService_;
    processing_ = true;
    rebuild();
    try {
        auto picking = pick();
        const QStringList picked = co_await std::move(picking);
        if (!self) {
            co_return;
        }
        QStringList processed;
        std::exception_ptr refusal;
        for (const QString& file : picked) {
            try {
                auto processing = images->processImage(file);
                QString ready = co_await std::move(processing);
                auto checking = ensureActionImageDecodes(ready);
                co_await std::move(checking);
                processed.append(ready);
            } catch (...) {
                refusal = std::current_exception();
                try {
                    std::rethrow_exception(refusal);
                } catch (const ProcessingException&) {
                    images->cleanupTempFile(file);
                } catch (...) {
                }
                images->cleanupTempFiles(processed);
            }
            if (!self) {
                co_return;
            }
            if (refusal) {
                break;
            }
        }
        if (refusal) {
            RefreshSnackBar::show(self.get(), actionImageRefusalText(self.get(), refusal),
                                  std::chrono::milliseconds(4000));
        } else if (!processed.isEmpty()) {
            const int room = std::max(0, maxImages - totalImageCount());
            images->cleanupTempFiles(processed.mid(room));
            new_.append(processed.mid(0, room));
            processing_ = false;
            rebuild();
            notifyChange();
        }
    } catch (...) {
        if (self) {
            RefreshSnackBar::show(self.get(),
                                  appInlineText(self.get(), "选择图片失败", "選擇圖片失敗", "Failed to select image"),
                                  std::chrono::milliseconds(4000));
        }
    }
    if (self) {
        self->processing_ = false;
        self->rebuild();
        Q_EMIT self->selectionSettled();
    }
}

void ImageEditWidget::removeNewImage(int index) {
    if (index < 0 || index >= new_.size()) {
        return;
    }
    const QString removed = new_.takeAt(index);
    rebuild();
    notifyChange();
    if (removed.contains(QStringLiteral("_compressed"))) {
        imageService_->cleanupTempFile(removed);
    }
}

void ImageEditWidget::removeOldImage(const QString& objectName) {
    const qsizetype at = kept_.indexOf(objectName);
    if (at < 0) {
        return;
    }
    kept_.removeAt(at);
    rebuild();
    notifyChange();
}

void ImageEditWidget::notifyChange() {
    if (onImagesChanged_) {
        onImagesChanged_(kept_, new_);
    }
}

void ImageEditWidget::rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* pick = new ImageEditPickButton;
    pick->setToolTip(appInlineText(this, "从相册选择", "從相簿選擇", "Pick from gallery"));
    pick->setEnabled(totalImageCount() < maxImages);
    connect(pick, &QToolButton::clicked, this, [this] { pickMultipleImages(); });
    layout_->addWidget(actionPhotosHeader(this, processing_, pick));

    if (!initialFiles_ && !initialNames_.isEmpty()) {
        auto* loading = new QFrame;
        loading->setObjectName(QStringLiteral("image-edit-loading"));
        loading->setFrameShape(QFrame::StyledPanel);
        loading->setMinimumHeight(60);
        auto* centre = new QVBoxLayout(loading);
        centre->addWidget(new ActionBusyIndicator(18), 0, Qt::AlignCenter);
        layout_->addWidget(loading);
    } else if (!kept_.isEmpty() || !new_.isEmpty()) {
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("image-edit-grid"));
        auto* wrap = new AppWrapLayout(8, 8, grid);
        for (const QString& name : kept_) {
            const QString file = initialFiles_ ? initialFiles_->value(name) : QString();
            if (file.isEmpty()) {
                continue;  // not obtainable: counted, but not shown
            }
            auto* tile = new ActionImageTile(
                file, [this, file] { showLocalImageViewer(this, file); }, [this, name] { removeOldImage(name); });
            tile->setProperty("objectNameOfImage", name);
            wrap->addWidget(tile);
        }
        for (const QString& path : new_) {
            wrap->addWidget(new ActionImageTile(
                path, [this, path] { showLocalImageViewer(this, path); },
                [this, path] { removeNewImage(int(new_.indexOf(path))); }));
        }
        if (totalImageCount() < maxImages) {
            auto* more = new ActionAddImageTile([this] { pickMultipleImages(); });
            more->setEnabled(!processing_);
            wrap->addWidget(more);
        }
        layout_->addWidget(grid);
    } else {
        layout_->addWidget(actionPickFromGalleryBox(this, !processing_, [this] { pickMultipleImages(); }));
    }
    auto* count = new QLabel(actionPhotoCountText(this, totalImageCount(), maxImages));
    count->setObjectName(QStringLiteral("image-edit-count"));
    count->setAlignment(Qt::AlignCenter);
    QPalette palette = count->palette();
    palette.setColor(QPalette::WindowText, appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75)));
    count->setPalette(palette);
    layout_->addWidget(count);
}

}  // namespace verdane
