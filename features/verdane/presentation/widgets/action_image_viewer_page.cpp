/*
 * Switches one stacked layout between a spinner, an error notice and a zoomable image, all on a
 * page painted black. The spinner and the notice are built once in the constructor, while
 * showImage() makes a new view for the picture it is given. A left release on the page and the
 * callback handed to the image view both end in close(), which dismisses the dialog layer.
 * showActionImageViewer() opens such a layer around the page a builder makes and waits for it to
 * end.
 */
#include "features/verdane/presentation/widgets/action_image_viewer_page.h"

#include "core/theme/app_system_ui.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "features/verdane/presentation/widgets/zoomable_image_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A large white broken-image glyph.
class ActionViewerBrokenIcon : public QWidget {
public:
    ActionViewerBrokenIcon() { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintVerdaneIcon(painter, rect(), actionIcons::brokenImage, 64, Qt::white);
    }
};

}  // namespace

ActionImageViewerPage::ActionImageViewerPage(double minimumScale, double maximumScale, QWidget* parent)
    : QWidget(parent), minimum_(minimumScale), maximum_(maximumScale) {
    setObjectName(QStringLiteral("action-image-viewer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    // The page asks for dark system bars on black; the desktop only records it.
    outer->addWidget(new AppSystemUiRegion(AppBrightness::dark, QColor(Qt::black), body));
    stack_ = new QStackedLayout(body);

    loading_ = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new ActionBusyIndicator(36, QColor(Qt::white)), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    error_ = new QWidget;
    auto* errorLayout = new QVBoxLayout(error_);
    errorLayout->addStretch();
    errorLayout->addWidget(new ActionViewerBrokenIcon, 0, Qt::AlignHCenter);
    auto* message = new QLabel;
    message->setObjectName(QStringLiteral("action-image-viewer-message"));
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    errorLayout->addWidget(message);
    errorLayout->addStretch();
    stack_->addWidget(error_);
    showLoading();
}

void ActionImageViewerPage::showLoading() { stack_->setCurrentWidget(loading_); }

// An earlier view is replaced, not reused. removeWidget() does not delete the widget, and
// deleteLater() leaves it alive until control is back in the event loop, so a handler of the old
// view still running can finish.
void ActionImageViewerPage::showImage(QImage image) {
    if (image_) {
        stack_->removeWidget(image_);
        image_->deleteLater();
    }
    image_ = new ZoomableImageView(std::move(image), minimum_, maximum_, [this] { close(); });
    stack_->addWidget(image_);
    stack_->setCurrentWidget(image_);
    // Focus is given after the view has become the current one, so that key events reach it.
    image_->setFocus();
}

// Finds the label by the object name set in the constructor and uses it without a null check, so
// both names must stay equal.
void ActionImageViewerPage::showError(const QString& message, const QString& tapToClose) {
    auto* label = error_->findChild<QLabel*>(QStringLiteral("action-image-viewer-message"));
    label->setText(tapToClose.isEmpty() ? message : message + QLatin1Char('\n') + tapToClose);
    stack_->setCurrentWidget(error_);
}

// The label keeps its last text after the stack moves on, so the current widget decides whether
// there is an error to report.
QString ActionImageViewerPage::errorText() const {
    if (stack_->currentWidget() != error_) {
        return {};
    }
    return error_->findChild<QLabel*>(QStringLiteral("action-image-viewer-message"))->text();
}

void ActionImageViewerPage::close() { dismissAppDialog(this); }

void ActionImageViewerPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

// QWidget ignores a press by default and lets it travel to the parent. Accepting it makes this
// page the receiver of the matching release, which does the closing.
void ActionImageViewerPage::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ActionImageViewerPage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        close();
    }
}

QCoro::Task<> showActionImageViewer(QWidget* context, std::function<ActionImageViewerPage*()> builder) {
    // The dialog's answer is dropped: the caller learns just that the viewer has closed.
    auto showing = showAppAnchoredDialog(context, [builder] { return builder(); });
    co_await std::move(showing);
}

}  // namespace verdane
