/*
 * Shows and edits the photos of a record that may already have some: the kept names passed in plus
 * newly picked local files. The controller holds the lists, the failure and the processing flag,
 * and this widget keeps only a copy of what it last reported. Taps on tiles and buttons go to the
 * controller. Its notifications come back to one listener, which redraws the whole section and
 * then tells the host if either list differs from that copy. Loading and picking are coroutines
 * that can outlast the widget, so they check a guard after each wait before touching it.
 */
#include "features/verdane/presentation/widgets/image_edit_widget.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/verdane/application/action_images_controller.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/verdane/presentation/widgets/image_selection_widget.h"

#include <QLabel>
#include <QPainter>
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
    // The base class paints the button's own look first, so the icon has to be drawn after it to
    // stay on top. A disabled button shows the same accent colour at 35 % opacity.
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

}  // namespace

// The initial names are read by three initialisers, so they are copied and not moved. Seeding
// reportedKept_ with them keeps a notification that only brings the loaded files from reaching the
// host as a change.
ImageEditWidget::ImageEditWidget(ProviderContainer& container, QStringList initialImageNames, Changed onImagesChanged,
                                 QWidget* parent)
    : QWidget(parent),
      controller_(std::make_shared<ActionImagesController>(container, initialImageNames, maxImages)),
      hadInitialNames_(!initialImageNames.isEmpty()),
      onImagesChanged_(std::move(onImagesChanged)),
      reportedKept_(initialImageNames) {
    setObjectName(QStringLiteral("image-edit"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    // Redraws on each notification but reports only real list changes. With kept names [a, b], a
    // flip of the processing flag just redraws, while removing a leaves [b] and calls the host.
    controller_->listen(this, [this](const ActionImagesState& state) {
        rebuild();
        if (state.keptNames == reportedKept_ && state.added == reportedNew_) {
            return;
        }
        // The copies are updated before the callback runs, so a change the host makes from inside
        // it is compared with the lists it was just given.
        reportedKept_ = state.keptNames;
        reportedNew_ = state.added;
        if (onImagesChanged_) {
            onImagesChanged_(reportedKept_, reportedNew_);
        }
    });
    // Drawing comes first so that the loading panel can show while the files are fetched. The
    // returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    rebuild();
    loadInitialFiles();
}

ImageEditWidget::~ImageEditWidget() = default;

const QStringList& ImageEditWidget::keptImageNames() const { return controller_->state().keptNames; }

const QStringList& ImageEditWidget::newImages() const { return controller_->state().added; }

int ImageEditWidget::totalImageCount() const { return controller_->state().total(); }

bool ImageEditWidget::processing() const { return controller_->state().processing; }

// keptFiles is an optional, so an answer that holds no files still counts as loaded.
bool ImageEditWidget::initialFilesLoaded() const { return controller_->state().keptFiles.has_value(); }

QCoro::Task<> ImageEditWidget::loadInitialFiles() {
    const auto self = guardOf(this);
    auto loading = controller_->loadKeptFiles();
    co_await std::move(loading);
    if (self) {
        Q_EMIT self->initialFilesReady();
    }
}

// A pick that returns false ends silently, with neither message nor signal. One that returns true
// can still carry a failure: the snack bar is shown first, and selectionSettled() follows either
// way.
QCoro::Task<> ImageEditWidget::pickMultipleImages() {
    const auto self = guardOf(this);
    auto picking = controller_->pick();
    const bool picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    if (const std::optional<ActionImagesFailure>& failure = self->controller_->state().failure) {
        const QString text = failure->stage == ActionImagesFailure::Stage::processing
                                 ? actionImageRefusalText(self.get(), failure->error)
                                 : appInlineText(self.get(), "选择图片失败", "選擇圖片失敗", "Failed to select image");
        RefreshSnackBar::show(self.get(), text, std::chrono::milliseconds(4000));
    }
    Q_EMIT self->selectionSettled();
}

// The index counts the added images alone: with kept [a] and added [x, y], index 1 means y.
void ImageEditWidget::removeNewImage(int index) { controller_->removeAdded(index); }

void ImageEditWidget::removeOldImage(const QString& objectName) { controller_->removeKept(objectName); }

// Draws one of three bodies between the header and the count: a loading panel, a grid of tiles, or
// the large pick box when there are no images.
void ImageEditWidget::rebuild() {
    const ActionImagesState& state = controller_->state();
    const bool processing = state.processing;
    // A tap on one of these tiles or buttons can lead here through the controller, so the widgets
    // are hidden now and deleted later instead of being destroyed inside their own handler.
    // takeAt() hands over the layout item, which must be deleted separately.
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
    layout_->addWidget(actionPhotosHeader(this, processing, pick));

    // Without initial names there is nothing to wait for, so the panel is skipped even though
    // keptFiles is not set yet.
    if (!state.keptFiles && hadInitialNames_) {
        auto* loading = new QFrame;
        loading->setObjectName(QStringLiteral("image-edit-loading"));
        loading->setFrameShape(QFrame::StyledPanel);
        loading->setMinimumHeight(60);
        auto* centre = new QVBoxLayout(loading);
        centre->addWidget(new ActionBusyIndicator(18), 0, Qt::AlignCenter);
        layout_->addWidget(loading);
    } else if (state.total() > 0) {
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("image-edit-grid"));
        auto* wrap = new AppWrapLayout(8, 8, grid);
        for (const QString& name : state.keptNames) {
            const QString file = state.keptFiles ? state.keptFiles->value(name) : QString();
            if (file.isEmpty()) {
                continue;  // not obtainable: counted, but not shown
            }
            auto* tile = new ActionImageTile(
                file, [this, file] { showLocalImageViewer(this, file); }, [this, name] { removeOldImage(name); });
            tile->setProperty("objectNameOfImage", name);
            wrap->addWidget(tile);
        }
        for (const QString& path : state.added) {
            // The position is looked up at the tap, not stored, because removals shift it: taking
            // x out of [x, y] moves y from 1 to 0.
            wrap->addWidget(new ActionImageTile(
                path, [this, path] { showLocalImageViewer(this, path); },
                [this, path] { removeNewImage(int(newImages().indexOf(path))); }));
        }
        // The limit uses the total, not the tiles on screen. Two kept names of which one has no
        // file give one thumbnail, a count of 2 and room for one more.
        if (totalImageCount() < maxImages) {
            auto* more = new ActionAddImageTile([this] { pickMultipleImages(); });
            more->setEnabled(!processing);
            wrap->addWidget(more);
        }
        layout_->addWidget(grid);
    } else {
        layout_->addWidget(actionPickFromGalleryBox(this, !processing, [this] { pickMultipleImages(); }));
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
