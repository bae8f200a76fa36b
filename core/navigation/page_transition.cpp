/*
 * Animates a page change with two pixmaps on a child widget laid over the area. start() decides
 * whether there is anything to animate, then takes the picture of the arriving page. From there a
 * QVariantAnimation drives progress_ from 0 to 1, each step asks for a repaint, and the end of the
 * animation deletes the widget.
 */
#include "core/navigation/page_transition.h"

#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace verdane {

bool PageTransition::runsOver(const QWidget* area) { return AppMotion::duration(area, length).count() > 0; }

PageTransition* PageTransition::start(QWidget* area, QPixmap leaving, QWidget* arriving, Direction direction) {
    const auto duration = AppMotion::duration(area, length);
    if (duration.count() == 0 || leaving.isNull() || !arriving || area->size().isEmpty()) {
        return nullptr;
    }
    // Deleted at once, not later, so that at most one transition lies over the area.
    for (auto* running : area->findChildren<PageTransition*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete running;
    }
    // The arriving page may not have been laid out yet, and its picture has to fill the area.
    arriving->resize(area->size());
    return new PageTransition(area, std::move(leaving), arriving->grab(), direction, duration);
}

PageTransition::PageTransition(QWidget* area, QPixmap leaving, QPixmap arriving, Direction direction,
                               std::chrono::milliseconds duration)
    : QWidget(area),
      leaving_(std::move(leaving)),
      arriving_(std::move(arriving)),
      direction_(direction),
      animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("app-page-transition"));
    // Clicks go through to the live page beneath while the pictures still move.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(area->rect());
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(int(duration.count()));
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    animation_->start();
}

void PageTransition::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::of(this)->scheme.surface);
    // With a width of 800 going forwards, shift is 200: the leaving page moves from 0 to -200 and
    // the arriving one from 200 to 0. Going backwards flips both signs.
    const double shift = width() * 0.25 * (direction_ == Direction::forwards ? 1.0 : -1.0);
    // The leaving page is gone by two thirds of the way; the arriving one
    // shows from a third on.
    const double leavingOpacity = std::clamp(1.0 - progress_ * 1.5, 0.0, 1.0);
    // Halfway, at 0.5, both pages have opacity 0.25; at 1 this gives 2/3 * 1.5 = 1.
    const double arrivingOpacity = std::clamp((progress_ - 1.0 / 3.0) * 1.5, 0.0, 1.0);
    painter.setOpacity(leavingOpacity);
    painter.drawPixmap(QPointF(-shift * progress_, 0), leaving_);
    painter.setOpacity(arrivingOpacity);
    painter.drawPixmap(QPointF(shift * (1.0 - progress_), 0), arriving_);
}

}  // namespace verdane
