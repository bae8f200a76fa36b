/*
 * Draws the photo section of the action forms and opens a local image in the viewer. A tile starts
 * decoding when it is built, paints a plain fill while it waits, then shows the picture or a
 * broken-image mark. Taps leave through the callbacks given at construction; the widgets change no
 * image list themselves. Coroutines that use a widget after waiting first check that it still
 * exists. The functions that build widgets return them without a parent, so the caller must place
 * or delete them.
 */
#include "features/verdane/presentation/widgets/action_image_tiles.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_image_loading.h"
#include "features/verdane/presentation/widgets/action_image_viewer_page.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace verdane {
namespace {

// The red round delete mark; its hit area is 44 x 44.
class ActionImageDeleteButton : public QAbstractButton {
public:
    explicit ActionImageDeleteButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        const QString label = appInlineText(parent, "删除", "刪除", "Delete");
        setToolTip(label);
        setAccessibleName(label);
        setObjectName(QStringLiteral("action-image-delete"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In the 44 wide button the mark spans x 18 to 40 and y 4 to 26, close to the top right
        // corner; the transparent rest still takes clicks.
        const QRectF mark(width() - 26, 4, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.drawEllipse(mark);
        paintVerdaneIcon(painter, mark, actionIcons::close, 16, Qt::white);
    }
};

// The wide gallery button, painted by hand: outline, icon and text centred as one group.
class ActionPickBox : public QWidget {
public:
    ActionPickBox(bool enabled, std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("action-pick-from-gallery"));
        setEnabled(enabled);
        setFixedHeight(60);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text());
    }
    QString text() const { return appInlineText(this, "从相册选择", "從相簿選擇", "Pick from gallery"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(appThemeNeutralBorderColor(this, QColor(0xE0, 0xE0, 0xE0)), 1));
        // The half-pixel inset centres the 1 pixel pen on whole pixels, which keeps the straight
        // edges sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QColor color = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // The 30 is the 24 wide icon plus a gap of 6. With a width of 300 and text of 90, left is
        // 90: the icon ends at 114, the text runs from 120 to 210, and 90 remain on the right.
        const int left = (width() - textWidth - 30) / 2;
        paintVerdaneIcon(painter, QRectF(left, (height() - 24) / 2.0, 24, 24), actionIcons::photoLibrary, 22,
                         isEnabled() ? color : actionTintless(color));
        painter.setPen(color);
        painter.drawText(QRect(left + 30, 0, textWidth + 2, height()), Qt::AlignVCenter, text());
    }
    // Acts on release inside the box, so dragging off before letting go cancels the tap. The
    // callback is tested because calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap_) {
            onTap_();
        }
    }

private:
    // Fades the colour for the disabled state and keeps its hue.
    static QColor actionTintless(QColor color) {
        color.setAlphaF(0.4f);
        return color;
    }
    std::function<void()> onTap_;
};

// Fills a viewer page that is already being shown. The path is taken by value so that it lives in
// the coroutine across the wait.
QCoro::Task<> actionTilesLoadViewerImage(ActionImageViewerPage* page, QString path) {
    const auto self = guardOf(page);
    auto decoding = loadActionImageFile(path);
    QImage image = co_await std::move(decoding);
    // The page may be closed while the file is decoded; nothing on it may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    if (image.isNull()) {
        self->showError(appInlineText(self.get(), "图片加载失败", "圖片載入失敗", "Image load failed"));
    } else {
        self->showImage(std::move(image));
    }
}

}  // namespace

// The delete button is a child that handles its own clicks, so pressing it does not also open the
// image. With an empty onDelete the button still shows but does nothing.
ActionImageTile::ActionImageTile(QString path, std::function<void()> onOpen, std::function<void()> onDelete,
                                 QWidget* parent)
    : QWidget(parent), path_(std::move(path)), onOpen_(std::move(onOpen)) {
    setObjectName(QStringLiteral("action-image-tile"));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    delete_ = new ActionImageDeleteButton(this);
    delete_->move(side - delete_->width(), 0);
    connect(delete_, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete) {
            onDelete();
        }
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. This comes last, when the members are set.
    decode();
}

QCoro::Task<> ActionImageTile::decode() {
    const auto self = guardOf(this);
    // Twice the side in each direction, so on a screen with a pixel ratio of 2 the preview maps
    // one to one.
    auto decoding = loadActionImagePreview(path_, QSize(side, side) * 2);
    QImage image = co_await std::move(decoding);
    // The tile can be deleted during this wait, for example when its image is removed, so members
    // are written only after the guard is checked.
    if (!self) {
        co_return;
    }
    image_ = std::move(image);
    // Set only once a result is in: a null image with failed_ false means still loading, with
    // failed_ true unreadable.
    failed_ = image_.isNull();
    update();
}

void ActionImageTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    // Rounds the corners of the picture and the placeholder alike. The preview is cropped to a
    // square, so drawing it into the square tile does not distort it.
    painter.setClipPath(clip);
    if (!image_.isNull()) {
        painter.drawImage(QRectF(rect()), image_);
    } else {
        painter.fillRect(rect(), appThemeSubtleFillColor(this, QColor(0xF5, 0xF5, 0xF5)));
        if (failed_) {
            paintVerdaneIcon(painter, rect(), actionIcons::brokenImage, 32, QColor(0x9E, 0x9E, 0x9E));
        }
    }
}

void ActionImageTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) {
        onOpen_();
    }
}

ActionAddImageTile::ActionAddImageTile(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("action-add-image"));
    setFixedSize(ActionImageTile::side, ActionImageTile::side);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(appInlineText(this, "从相册选择", "從相簿選擇", "Pick from gallery"));
}

// Takes the same side as an image tile, so it lines up with them in a row.
void ActionAddImageTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = appThemeNeutralBorderColor(this, QColor(0xE0, 0xE0, 0xE0));
    painter.setPen(QPen(border, 1.5, Qt::DashLine));
    // The 1.5 pen reaches 0.75 beyond its path, so an inset of 1 keeps the dashes from being cut
    // off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    QColor glyph = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
    if (!isEnabled()) {
        glyph.setAlphaF(0.4f);
    }
    paintVerdaneIcon(painter, rect(), actionIcons::add, 32, glyph);
}

void ActionAddImageTile::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
    }
}

// Takes over trailing in either case: it is placed in the row, which then owns it, or deleted
// while busy. The caller must not use the pointer afterwards unless it knows busy was false.
QWidget* actionPhotosHeader(QWidget* context, bool busy, QWidget* trailing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(appInlineText(context, "照片", "照片", "Photos"));
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch();
    if (busy) {
        auto* spinner = new ActionBusyIndicator(18);
        spinner->setObjectName(QStringLiteral("action-images-processing"));
        layout->addWidget(spinner);
        // The spinner takes its place and nothing else would own it; deleting null does nothing.
        delete trailing;
    } else if (trailing) {
        layout->addWidget(trailing);
    }
    return row;
}

// The box finds its language through itself, so context goes unused.
QWidget* actionPickFromGalleryBox(QWidget* context, bool enabled, std::function<void()> onTap) {
    Q_UNUSED(context);
    return new ActionPickBox(enabled, std::move(onTap));
}

// For 3 of 9 this gives "已选择 3/9 张照片" or "3/9 photos selected". The numbers are shown as given,
// with no check that count stays within maximum.
QString actionPhotoCountText(const QWidget* context, int count, int maximum) {
    const QString n = QString::number(count);
    const QString m = QString::number(maximum);
    return AppLocalizations::of(context).pick(
        QStringLiteral("已选择 ") + n + QLatin1Char('/') + m + QStringLiteral(" 张照片"),
        QStringLiteral("已選擇 ") + n + QLatin1Char('/') + m + QStringLiteral(" 張照片"),
        n + QLatin1Char('/') + m + QStringLiteral(" photos selected"));
}

// Opens the viewer and waits for its task to end. The page is handed over while its image still
// loads, so a large file does not delay its appearance.
QCoro::Task<> showLocalImageViewer(QWidget* context, QString path) {
    auto showing = showActionImageViewer(context, [path] {
        auto* page = new ActionImageViewerPage(0.5, 4.0);
        // Not awaited: the builder must return the page right away, and the loader guards itself
        // against the page closing early.
        actionTilesLoadViewerImage(page, path);
        return page;
    });
    co_await std::move(showing);
}

}  // namespace verdane
