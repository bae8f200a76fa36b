/*
 * Shows a share canvas scaled to the room on screen, and arranges such a preview with its options
 * and actions. A change of frame size, scope, visibility or canvas geometry leads to place(),
 * which asks the subclass's shownSize() for the box, fixes the box to it and scales the view to
 * match. The page layout moves the caller's widgets between a row and a column, rebuilding the
 * containers around them when the orientation flips.
 */
#include "core/widgets/share/adaptive_share_preview.h"

#include "core/layout/adaptive_layout.h"
#include "core/theme/app_scope.h"
#include "core/widgets/share/share_canvas.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace verdane {

namespace {

// fittedShareWidth() subtracts this twice and place() adds it back twice; if the two disagreed,
// the content could become wider than the area, which has no horizontal scroll bar.
constexpr int previewSpace = 16;
constexpr int contentFrameWidth = 1180;
// Compared with the body's width, not the window's. At exactly 720 the row leaves 720 - 300 - 1 =
// 419 for the preview.
constexpr int landscapeMinimumWidth = 720;

void makeTransparent(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
}

// Sets the content of a transparent area; QScrollArea would fill it with the
// application's window colour.
void setTransparentWidget(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    // Has to follow setWidget(), which itself switches the content's background filling on.
    content->setAutoFillBackground(false);
}

// A scroll area as tall as its content at its width; a maximum height makes it scroll.
class ShareActionsArea : public QScrollArea {
public:
    explicit ShareActionsArea(QWidget* content) {
        makeTransparent(this);
        // With Maximum the size hint is the upper limit, so spare height goes to the preview,
        // while the area may still shrink and scroll.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        setTransparentWidget(this, content);
    }
    QSize sizeHint() const override {
        QWidget* content = widget();
        const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        return {content->sizeHint().width(), height};
    }
    // Lets the layout squeeze the area below its content's height instead of forcing the page
    // taller.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace

// Shows the canvas, live, through a graphics proxy scaled to the box.
class ShareCanvasView : public QGraphicsView {
public:
    ShareCanvasView(ShareCanvas* canvas, std::function<void()> onCanvasResized, QWidget* parent)
        : QGraphicsView(parent) {
        setScene(new QGraphicsScene(this));
        // The proxy takes the canvas over, so the canvas lives as long as this view's scene; the
        // pointer the frame keeps does not own it.
        proxy_ = scene()->addWidget(canvas);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
        QObject::connect(proxy_, &QGraphicsWidget::geometryChanged, this, [this] {
            // Keeps the scene exactly as large as the canvas, so the top-left alignment puts the
            // canvas corner in the box corner.
            scene()->setSceneRect(proxy_->geometry());
            if (onCanvasResized_)
                onCanvasResized_();
        });
        // Set last, so nothing during construction calls back into the frame, whose view_ is still
        // null until this constructor returns.
        onCanvasResized_ = std::move(onCanvasResized);
        scene()->setSceneRect(proxy_->geometry());
    }

    void setCanvasScale(double scale) { setTransform(QTransform::fromScale(scale, scale)); }
    // Stops the resize callback before the owner goes.
    void detach() { onCanvasResized_ = nullptr; }

private:
    QGraphicsProxyWidget* proxy_;
    std::function<void()> onCanvasResized_;
};

double fittedShareWidth(double availableWidth, double canvasWidth) {
    // Shrinks but never enlarges: for a canvas 375 wide, 400 available gives 368 and 1000 gives
    // 375. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return std::clamp(availableWidth - 2 * previewSpace, 0.0, std::max(0.0, canvasWidth));
}

// Does not call place(), because shownSize() is still pure virtual here; each subclass calls it at
// the end of its own constructor.
SharePreviewFrame::SharePreviewFrame(ShareCanvas* canvas, Qt::Alignment boxAlignment, QWidget* parent)
    : QScrollArea(parent), canvas_(canvas), boxAlignment_(boxAlignment) {
    makeTransparent(this);
    // The box is placed by hand: a layout would centre the shadow's bounds, not the box.
    auto* content = new QWidget;
    content->installEventFilter(this);
    box_ = new QWidget(content);
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    view_ = new ShareCanvasView(
        canvas_, [this] { place(); }, box_);
    boxLayout->addWidget(view_);
    setTransparentWidget(this, content);
}

// The scroll area may resize its content after place() has run, for example once a new minimum
// size takes effect, so the box is centred again against the final size.
bool SharePreviewFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::Resize) {
        centreBox();
    }
    return QScrollArea::eventFilter(watched, event);
}

// Content 500 wide with a box of 368 puts the box at x = 66. The lower bound keeps the margin when
// the content has not yet grown to its new minimum. Only AlignTop is looked at; horizontally the
// box is centred whatever the alignment.
void SharePreviewFrame::centreBox() {
    const QSize area = widget()->size();
    const int x = std::max(previewSpace, (area.width() - box_->width()) / 2);
    const int y =
        boxAlignment_ & Qt::AlignTop ? previewSpace : std::max(previewSpace, (area.height() - box_->height()) / 2);
    box_->move(x, y);
}

// The subclass part is already destroyed at this point, so a canvas change reaching place() would
// call the pure virtual shownSize().
SharePreviewFrame::~SharePreviewFrame() { view_->detach(); }

void SharePreviewFrame::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    place();
}

bool SharePreviewFrame::event(QEvent* event) {
    // A resize alone is not enough: the fixed preview's size also depends on
    // isExpandedLandscape().
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::Show) {
        place();
    }
    return QScrollArea::event(event);
}

void SharePreviewFrame::place() {
    // Measures the frame rather than its viewport, so a vertical scroll bar coming or going does
    // not change the box. A frame 407 wide shows a canvas of 750 at 375, a scale of 0.5.
    const QSizeF shown = shownSize(QSizeF(size()));
    box_->setFixedSize(int(std::lround(shown.width())), int(std::lround(shown.height())));
    // A box taller than the frame pushes the content past the viewport, and that is what makes the
    // area scroll.
    widget()->setMinimumSize(box_->size() + QSize(2 * previewSpace, 2 * previewSpace));
    centreBox();
    view_->setCanvasScale(canvas_->canvasWidth() > 0 ? shown.width() / canvas_->canvasWidth() : 0.0);
}

FixedSharePreview::FixedSharePreview(int width, int height, QWidget* child, QWidget* parent)
    : SharePreviewFrame(new ShareCanvas(width, height, child), Qt::AlignCenter, parent) {
    // Only the fixed-size canvas lifts off the page.
    auto* shadow = new QGraphicsDropShadowEffect(box());
    // The top byte is the alpha, 0x19 = 25 of 255, or about 10 % black; fromRgba() is needed to
    // keep it.
    shadow->setColor(QColor::fromRgba(0x19000000u));
    shadow->setOffset(0, 5);
    shadow->setBlurRadius(16);
    box()->setGraphicsEffect(shadow);
    place();
}

// Example: a 375 x 750 canvas in 800 x 432 fits at width 375. When expanded, the height allows
// (432 - 32) * 375 / 750 = 200, giving 200 x 400; otherwise it stays 375 x 750 and scrolls.
QSizeF FixedSharePreview::shownSize(QSizeF available, QSizeF canvas, bool expanded) {
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return {0, 0};
    double width = fittedShareWidth(available.width(), canvas.width());
    if (expanded) {
        width =
            std::min(width, std::max(0.0, available.height() - 2 * previewSpace) * canvas.width() / canvas.height());
    }
    return {width, canvas.height() * width / canvas.width()};
}

QSizeF FixedSharePreview::shownSize(QSizeF available) const {
    // Dereferencing the height relies on the constructor giving the canvas one.
    return shownSize(available, QSizeF(canvas()->canvasWidth(), *canvas()->canvasHeight()),
                     AppAdaptiveLayout::isExpandedLandscape(this));
}

ContentSharePreview::ContentSharePreview(int width, QWidget* child, QWidget* parent)
    : SharePreviewFrame(new ShareCanvas(width, std::nullopt, child), Qt::AlignHCenter | Qt::AlignTop, parent) {
    place();
}

QSizeF ContentSharePreview::shownSize(QSizeF available) const {
    const double canvasWidth = canvas()->canvasWidth();
    if (canvasWidth <= 0)
        return {0, 0};
    const double width = fittedShareWidth(available.width(), canvasWidth);
    // Reads the canvas's current height, so growing content resizes the canvas, the proxy reports
    // it and place() runs again. A canvas of 750 x 2000 in a frame 407 wide shows at 375 x 1000.
    return {width, canvas()->height() * width / canvasWidth};
}

AdaptiveShareLayout::AdaptiveShareLayout(QWidget* preview, QWidget* actions, QWidget* options, QWidget* parent)
    : QWidget(parent), preview_(preview), actions_(actions), options_(options) {
    body_ = new QWidget;
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    // arrange() measures body_, so it has to follow body_'s resizes rather than this widget's own.
    body_->installEventFilter(this);
    frame_ = new AdaptiveContentFrame(body_, contentFrameWidth, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    arrange();
}

bool AdaptiveShareLayout::event(QEvent* event) {
    if (event->type() == AppScopeChangedEvent::eventType()) {
        arrange();
    }
    return QWidget::event(event);
}

bool AdaptiveShareLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::Resize) {
        arrange();
    }
    return QWidget::eventFilter(watched, event);
}

// Rebuilds on the first call and when the orientation flips; other calls just refresh the height
// cap, so resizing within one orientation keeps the containers and their scroll positions.
void AdaptiveShareLayout::arrange() {
    const bool landscape = AppAdaptiveLayout::isExpandedLandscape(this) && body_->width() >= landscapeMinimumWidth;
    if (!arrangement_ || landscape != landscape_) {
        landscape_ = landscape;
        // Take the page's views out before the old arrangement goes.
        for (QWidget* view : {preview_, actions_, options_}) {
            if (view)
                view->setParent(body_);
        }
        // Deletes the children too, which would include the caller's widgets had they not been
        // moved to body_.
        delete arrangement_;
        // The old area went with its column. buildRow() leaves this null, which skips the cap
        // below.
        actionsArea_ = nullptr;
        arrangement_ = landscape_ ? buildRow() : buildColumn();
        body_->layout()->addWidget(arrangement_);
        // setParent() hides a widget, so each view must be shown again; one the caller had hidden
        // becomes visible as well.
        for (QWidget* view : {preview_, actions_, options_}) {
            if (view)
                view->show();
        }
        arrangement_->show();
    }
    if (actionsArea_) {
        // A body 800 high caps the actions at 320; taller content scrolls inside the area.
        actionsArea_->setMaximumHeight(int(std::floor(actionsHeightShare * body_->height())));
    }
}

QWidget* AdaptiveShareLayout::buildRow() {
    auto* row = new QWidget(body_);
    row->setObjectName(QStringLiteral("share-landscape-panes"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the preview what the divider and pane leave: 699 of a body 1000 wide.
    layout->addWidget(preview_, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setLineWidth(1);
    divider->setFixedWidth(1);
    layout->addWidget(divider);
    auto* pane = new QScrollArea;
    makeTransparent(pane);
    pane->setFixedWidth(sidePaneWidth);
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(previewSpace, previewSpace, previewSpace, previewSpace);
    columnLayout->setSpacing(0);
    if (options_) {
        columnLayout->addWidget(options_);
        columnLayout->addSpacing(previewSpace);
    }
    columnLayout->addWidget(actions_);
    // Takes up the spare height, so the actions stay at the top of the pane.
    columnLayout->addStretch();
    setTransparentWidget(pane, column);
    layout->addWidget(pane);
    return row;
}

QWidget* AdaptiveShareLayout::buildColumn() {
    auto* column = new QWidget(body_);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (options_) {
        auto* around = new QWidget;
        auto* aroundLayout = new QVBoxLayout(around);
        aroundLayout->setContentsMargins(previewSpace, previewSpace, previewSpace, previewSpace);
        aroundLayout->addWidget(options_);
        layout->addWidget(around);
    }
    layout->addWidget(preview_, 1);
    auto* actionsContent = new QWidget;
    auto* actionsLayout = new QVBoxLayout(actionsContent);
    actionsLayout->setContentsMargins(previewSpace, 8, previewSpace, previewSpace);
    actionsLayout->addWidget(actions_);
    // Owned by the column through its layout; the member is kept so that arrange() can update the
    // cap.
    actionsArea_ = new ShareActionsArea(actionsContent);
    layout->addWidget(actionsArea_);
    return column;
}

}  // namespace verdane
