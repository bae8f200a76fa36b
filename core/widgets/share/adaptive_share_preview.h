#pragma once
// Share canvases shown scaled down on screen, and the page layout that puts
// the preview beside or above its options and actions.
#include <QScrollArea>
#include <QSizeF>
#include <QWidget>

namespace verdane {

class ShareCanvas;
class ShareCanvasView;
class AdaptiveContentFrame;

// A scrollable area, 16 px of space on every side, around one centred box
// with a soft shadow that shows the canvas scaled to the box's width.
class SharePreviewFrame : public QScrollArea {
    Q_OBJECT
public:
    ShareCanvas* canvas() const { return canvas_; }
    QWidget* box() const { return box_; }
    ~SharePreviewFrame() override;

protected:
    SharePreviewFrame(ShareCanvas* canvas, Qt::Alignment boxAlignment, QWidget* parent);
    // The box for the space the preview occupies, in logical pixels.
    virtual QSizeF shownSize(QSizeF available) const = 0;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void place();

private:
    void centreBox();

    ShareCanvas* canvas_ = nullptr;
    Qt::Alignment boxAlignment_;
    QWidget* box_ = nullptr;
    ShareCanvasView* view_ = nullptr;
};

// The available width less 32, within 0 and the canvas width.
double fittedShareWidth(double availableWidth, double canvasWidth);

// A canvas of fixed size, shown whole.
class FixedSharePreview : public SharePreviewFrame {
    Q_OBJECT
public:
    FixedSharePreview(int width, int height, QWidget* child, QWidget* parent = nullptr);
    // In the expanded landscape layout the whole canvas also stays within
    // the available height.
    static QSizeF shownSize(QSizeF available, QSizeF canvas, bool expanded);

protected:
    QSizeF shownSize(QSizeF available) const override;
};

// A canvas of free height, shown at the full width that fits, from the top.
class ContentSharePreview : public SharePreviewFrame {
    Q_OBJECT
public:
    ContentSharePreview(int width, QWidget* child, QWidget* parent = nullptr);

protected:
    QSizeF shownSize(QSizeF available) const override;
};

// The preview beside a 300-wide side pane of options and actions on a wide
// landscape window ("share-landscape-panes"); otherwise options, preview and
// actions stacked, the actions taking at most 40 % of the height.
class AdaptiveShareLayout : public QWidget {
    Q_OBJECT
public:
    AdaptiveShareLayout(QWidget* preview, QWidget* actions, QWidget* options = nullptr, QWidget* parent = nullptr);

    bool landscape() const { return landscape_; }
    static constexpr int sidePaneWidth = 300;
    static constexpr double actionsHeightShare = 0.4;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    QWidget* buildRow();
    QWidget* buildColumn();

    QWidget* preview_ = nullptr;
    QWidget* actions_ = nullptr;
    QWidget* options_ = nullptr;
    AdaptiveContentFrame* frame_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* arrangement_ = nullptr;
    QScrollArea* actionsArea_ = nullptr;
    bool landscape_ = false;
};

}  // namespace verdane
