#include "core/widgets/share/share_canvas.h"

#include "core/layout/adaptive_layout.h"
#include "core/layout/app_display_mode_scope.h"
#include "core/theme/app_media_data.h"
#include "core/widgets/share/share_font.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>

#include <cmath>

namespace verdane {

ShareCanvas::ShareCanvas(int width, std::optional<int> height, QWidget* child)
    : width_(width), height_(height), child_(child) {
    ensureShareFontFamily();
    AppTheme::apply(this, theme());
    // Without the theme's style sheet: a style sheet turns off the font and
    // palette inheritance the content relies on.
    setStyleSheet(QString());
    AppMediaData::publish(this, AppMediaData{.textScale = 1.0});
    AppDisplayModeData::publish(
        this, AppAdaptiveLayout::isExpandedLandscape(QSize(width_, height_.value_or(defaultScreenHeight)), true));
    // After the media values, which reset the font to the application's.
    setFont(textFont());
    QPalette text = palette();
    for (auto role : {QPalette::WindowText, QPalette::Text})
        text.setColor(role, textColor());
    setPalette(text);
    child_->setParent(this);
    child_->installEventFilter(this);
    child_->show();
    relayout();
}

std::shared_ptr<const AppTheme> ShareCanvas::theme() {
    static const std::shared_ptr<const AppTheme> shared = [] {
        auto t = std::make_shared<AppTheme>();
        t->brightness = AppBrightness::light;
        t->scheme = AppColorScheme::fromSeed(shareSeedColor, false);
        // The toolkit's own defaults for the pieces the standard controls draw.
        t->outlineSide = t->scheme.outline;
        t->dividerColor = t->scheme.outlineVariant;
        t->hoverColor = withAlpha(t->scheme.onSurface, 0.08);
        t->highlightColor = withAlpha(t->scheme.onSurface, 0.10);
        return t;
    }();
    return shared;
}

QFont ShareCanvas::textFont() {
    ensureShareFontFamily();
    QFont font(QString::fromLatin1(shareFontFamily));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
    return font;
}

bool ShareCanvas::event(QEvent* event) {
    // A content without a layout of its own asks its parent, the canvas.
    if (event->type() == QEvent::LayoutRequest && !height_) {
        relayout();
    }
    return QWidget::event(event);
}

bool ShareCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && event->type() == QEvent::LayoutRequest && !height_) {
        // The content's layout has just changed; take its new height once it is applied.
        QTimer::singleShot(0, this, &ShareCanvas::relayout);
    }
    return QWidget::eventFilter(watched, event);
}

QSize ShareCanvas::sizeHint() const { return {width_, height_ ? *height_ : contentHeight()}; }

int ShareCanvas::contentHeight() const {
    const int wanted = child_->hasHeightForWidth() ? child_->heightForWidth(width_) : child_->sizeHint().height();
    const int atLeast = std::max({wanted, child_->minimumSizeHint().height(), child_->minimumHeight()});
    return std::min(atLeast, child_->maximumHeight());
}

void ShareCanvas::relayout() {
    if (QLayout* layout = child_->layout())
        layout->activate();
    const int h = height_ ? *height_ : contentHeight();
    // A plain resize, not fixed limits: the preview's graphics proxy keeps the
    // limits it saw first and would clamp a growing canvas to them.
    resize(width_, h);
    updateGeometry();
    child_->setGeometry(0, 0, width_, h);
}

QImage ShareCanvas::toImage(double devicePixelRatio) {
    relayout();
    const QSize pixels(int(std::ceil(width() * devicePixelRatio)), int(std::ceil(height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace verdane
