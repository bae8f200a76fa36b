#include "core/widgets/controls/app_wrapped_label.h"

namespace verdane {
namespace {

constexpr qsizetype maxKeptHeights = 16;  // a few widths: a window resized keeps asking new ones

}  // namespace

AppWrappedLabel::AppWrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

AppWrappedLabel::Basis AppWrappedLabel::basis() const {
    return {.text = text(),
            .font = font().key(),
            .picture = pixmap().cacheKey(),
            .contents = contentsMargins(),
            .margin = margin(),
            .indent = indent(),
            .frame = frameWidth(),
            .alignment = int(alignment()),
            .format = int(textFormat()),
            .wrap = wordWrap(),
            .scale = devicePixelRatioF(),
            .dpi = qreal(logicalDpiY())};
}

void AppWrappedLabel::follow() const {
    Basis now = basis();
    if (now == measuredFor_) {
        return;
    }
    measuredFor_ = std::move(now);
    sizeHint_.reset();
    minimumSizeHint_.reset();
    heights_.clear();
}

QSize AppWrappedLabel::sizeHint() const {
    follow();
    if (!sizeHint_) {
        sizeHint_ = QLabel::sizeHint();
    }
    return *sizeHint_;
}

QSize AppWrappedLabel::minimumSizeHint() const {
    follow();
    if (!minimumSizeHint_) {
        minimumSizeHint_ = QLabel::minimumSizeHint();
    }
    return *minimumSizeHint_;
}

int AppWrappedLabel::heightForWidth(int width) const {
    follow();
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) {
        return *known;
    }
    if (heights_.size() >= maxKeptHeights) {
        heights_.clear();
    }
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

}  // namespace verdane
