/*
 * Turns a stored image name into pixels in two awaited steps and shows them, either as a thumbnail
 * or on a zoomable full-screen page. lookupCachedImage answers with a local file or a URL, and
 * cachedImageDecode makes a QImage of that answer. Both widgets run these steps in their load
 * coroutine, which may resume after the widget is gone, so a guard is tested after an await before
 * members are touched. The thumbnail also numbers its loads, so that a late answer for an earlier
 * name is dropped.
 */
#include "features/verdane/presentation/widgets/cached_network_image_widget.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/network/media/image_cache_service.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/media_providers.h"
#include "core/network/media/network_image_cache.h"
#include "core/network/media/platform_network_image.h"
#include "core/platform/logging.h"
#include "core/theme/app_theme.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_image_loading.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace verdane {
namespace {

// Runs without being awaited, so it takes the shared pointer and the name by value: the coroutine
// frame keeps both alive after the caller has finished. The catch-all is there because nobody
// waits to receive an exception.
QCoro::Task<> cachedImageBackgroundDownload(std::shared_ptr<ImageFileCacheService> files, QString imageName) {
    try {
        auto filling = files->getImageFile(imageName);
        co_await std::move(filling);
    } catch (...) {
        // Only the disk cache hears of it.
    }
}

// The image of a source, decoded off the UI thread; null when it cannot be shown.
QCoro::Task<QImage> cachedImageDecode(ProviderContainer& container, CachedImageData data, QSize coverSize) {
    // A file wins when both sources are set. A valid coverSize asks for a preview of that size,
    // while an invalid one, such as a default QSize(), asks for the full image.
    if (data.file) {
        if (coverSize.isValid()) {
            auto decoding = loadActionImagePreview(*data.file, coverSize);
            co_return co_await std::move(decoding);
        }
        auto decoding = loadActionImageFile(*data.file);
        co_return co_await std::move(decoding);
    }
    if (data.url && !data.url->isEmpty()) {
        const std::shared_ptr<NetworkImageCache> cache = container.read(networkImageCacheProvider);
        const NetworkImageSource source = platformNetworkImage(*data.url);
        // A failed network load becomes a null image, the same answer as for no source at all, so
        // callers need just one isNull() test for both.
        try {
            auto loading = source.load(*cache);
            QImage image = co_await std::move(loading);
            co_return coverSize.isValid() ? actionImageCovering(image, coverSize) : image;
        } catch (...) {
            co_return QImage();
        }
    }
    co_return QImage();
}

}  // namespace

QCoro::Task<CachedImageData> lookupCachedImage(ProviderContainer& container, QString imageName,
                                               bool backgroundDownload) {
    try {
        const std::shared_ptr<ImageFileCacheService> files = container.read(imageFileCacheServiceProvider);
        const std::shared_ptr<ImageCacheService> urls = container.read(imageCacheServiceProvider);
        auto fetchingFile = files->getImageFile(imageName);
        const std::optional<QString> file = co_await std::move(fetchingFile);
        if (file) {
            co_return CachedImageData{file, std::nullopt};
        }
        auto fetchingUrl = urls->getImageUrl(imageName);
        const QString url = co_await std::move(fetchingUrl);
        if (!url.isEmpty() && backgroundDownload) {
            // A QCoro task starts running at the call, so dropping it here lets the URL be
            // answered without waiting for the download.
            cachedImageBackgroundDownload(files, imageName);
        }
        // The URL is set even when its text is empty, so readers must test for an empty string as
        // well as for a missing value.
        co_return CachedImageData{std::nullopt, url};
    } catch (const std::exception& error) {
        // Logged here and thrown on: the two load coroutines turn the exception into their own
        // error state.
        qCDebug(lcFeatures).noquote() << QStringLiteral("获取图片数据失败: ") + QString::fromUtf8(error.what());
        throw;
    }
}

CachedNetworkImageWidget::CachedNetworkImageWidget(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    setObjectName(QStringLiteral("cached-network-image"));
    setFixedSize(params_.size);
    if (params_.onTap) {
        setCursor(Qt::PointingHandCursor);
    }
    spinner_ = new ActionBusyIndicator(18, std::nullopt, this);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    // Must come after the spinner is made, because load can reach show, which uses it, before its
    // first suspension. With an empty name that happens inside this constructor, so settled fires
    // before a caller can connect; shown() already tells the result.
    load(generation_, params_.imageName);
}

void CachedNetworkImageWidget::setImageName(const QString& imageName) {
    if (imageName == params_.imageName) {
        return;
    }
    params_.imageName = imageName;
    // Outdates the load still under way. If the load for the first name carries 0 and this makes
    // the count 1, its answer no longer matches and is ignored.
    ++generation_;
    show(Shown::placeholder);
    load(generation_, imageName);
}

QCoro::Task<> CachedNetworkImageWidget::load(quint64 generation, QString imageName) {
    const auto self = guardOf(this);
    ++lookups_;
    if (imageName.isEmpty()) {
        show(Shown::error);
        co_return;
    }
    CachedImageData data;
    try {
        auto looking = lookupCachedImage(container_, imageName, true);
        data = co_await std::move(looking);
    } catch (...) {
        // The guard is tested first, since generation_ is itself a member and cannot be read once
        // the widget is gone.
        if (self && generation_ == generation) {
            self->show(Shown::error);
        }
        co_return;
    }
    if (!self || generation_ != generation) {
        co_return;
    }
    // The size is in device pixels: 90 x 90 on a screen with ratio 2 asks for 180 x 180, which
    // keeps the thumbnail sharp.
    auto decoding = cachedImageDecode(container_, data, params_.size * devicePixelRatioF());
    QImage image = co_await std::move(decoding);
    // Checked again because the name may have changed, or the widget gone, during decoding too.
    if (!self || generation_ != generation) {
        co_return;
    }
    const Shown shown = image.isNull() ? Shown::error : Shown::image;
    self->show(shown, std::move(image));
}

void CachedNetworkImageWidget::show(Shown shown, QImage image) {
    shown_ = shown;
    // Callers that pass no image clear the old one, so a placeholder or an error does not hold on
    // to earlier pixels.
    image_ = std::move(image);
    spinner_->setVisible(shown == Shown::placeholder);
    update();
    // A placeholder means a load is still to come, so settled marks just the two end states, image
    // and error.
    if (shown != Shown::placeholder) {
        Q_EMIT settled();
    }
}

void CachedNetworkImageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), params_.radius, params_.radius);
    painter.setClipPath(clip);
    if (shown_ == Shown::image) {
        painter.drawImage(QRectF(rect()), image_);
        return;
    }
    painter.fillRect(rect(), appThemeSubtleFillColor(this, QColor(0xF5, 0xF5, 0xF5)));
    if (shown_ == Shown::error) {
        paintVerdaneIcon(painter, rect(), actionIcons::brokenImage, std::min(width(), height()) * 0.4,
                         appThemeSecondaryTextColor(this, QColor(0x9E, 0x9E, 0x9E)));
    }
}

void CachedNetworkImageWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The tap counts on release and inside the widget, so dragging off before letting go cancels
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && params_.onTap) {
        params_.onTap();
    }
}

FullScreenCachedImageViewer::FullScreenCachedImageViewer(ProviderContainer& container, QString imageName,
                                                         QWidget* parent)
    : ActionImageViewerPage(1.0, 4.0, parent), container_(container), imageName_(std::move(imageName)) {
    load();
}

void FullScreenCachedImageViewer::changeEvent(QEvent* event) {
    ActionImageViewerPage::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        // The messages are looked up at the start of a load, so a language change needs a new one
        // to show them in the new language.
        load();
    }
}

QCoro::Task<> FullScreenCachedImageViewer::load() {
    const auto self = guardOf(this);
    showLoading();
    const QString tapToClose = appInlineText(this, "点击关闭", "點擊關閉", "Tap to close");
    const QString failed = appInlineText(this, "图片加载失败", "圖片載入失敗", "Image load failed");
    CachedImageData data;
    if (!imageName_.isEmpty()) {
        try {
            // No background fill is asked for here, so a URL answer starts no further download.
            auto looking = lookupCachedImage(container_, imageName_, false);
            data = co_await std::move(looking);
        } catch (...) {
            if (self) {
                self->showError(failed, tapToClose);
                Q_EMIT self->settled();
            }
            co_return;
        }
        if (!self) {
            co_return;
        }
    }
    // An empty name skips the lookup and leaves both sources unset, so it ends here as well, with
    // a different text from that of a failed load.
    if (!data.file && (!data.url || data.url->isEmpty())) {
        showError(appInlineText(this, "图片不可用", "圖片不可用", "Image unavailable"), tapToClose);
        Q_EMIT settled();
        co_return;
    }
    auto decoding = cachedImageDecode(container_, data, QSize());
    QImage image = co_await std::move(decoding);
    if (!self) {
        co_return;
    }
    if (image.isNull()) {
        showError(failed, tapToClose);
    } else {
        showImage(std::move(image));
    }
    Q_EMIT settled();
}

QCoro::Task<> showFullScreenCachedImage(QWidget* context, ProviderContainer& container, QString imageName) {
    // The factory holds a plain pointer to the container, which must therefore outlive the viewer;
    // the name is copied into it.
    ProviderContainer* shared = &container;
    auto showing = showActionImageViewer(
        context, [shared, imageName] { return new FullScreenCachedImageViewer(*shared, imageName); });
    co_await std::move(showing);
}

}  // namespace verdane
