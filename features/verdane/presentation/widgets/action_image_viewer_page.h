#pragma once
// The black full-screen page on which the action views show one image: a
// spinner while it loads, the zoomable image, or a broken-image notice; a
// tap anywhere closes it. Shown over the whole window as a modal layer.
#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace verdane {

class ZoomableImageView;

class ActionImageViewerPage : public QWidget {
    Q_OBJECT
public:
    ActionImageViewerPage(double minimumScale, double maximumScale, QWidget* parent = nullptr);
    void showLoading();
    void showImage(QImage image);
    // The notice: a broken-image icon and `message`, with `tapToClose` under it when given.
    void showError(const QString& message, const QString& tapToClose = {});
    ZoomableImageView* imageView() const { return image_; }
    QString errorText() const;
    QSize sizeHint() const override { return {1 << 20, 1 << 20}; }
    // Closes the layer the page is shown in.
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double minimum_, maximum_;
    QStackedLayout* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    ZoomableImageView* image_ = nullptr;
};

// Shows the page the builder makes over `context`'s window until it closes.
QCoro::Task<> showActionImageViewer(QWidget* context, std::function<ActionImageViewerPage*()> builder);

}  // namespace verdane
