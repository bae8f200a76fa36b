#include "features/verdane/presentation/pages/verdane_home_views.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace verdane {
namespace {

constexpr char32_t homeViewsArrowUpGlyph = 0xE316;      // keyboard_arrow_up
constexpr char32_t homeViewsScatterPlotGlyph = 0xE268;  // scatter_plot
constexpr int homeViewsExpandedWidth = 1180;

}  // namespace

QWidget* verdaneExpandedContent(QWidget* child, bool expandedLandscape) {
    if (!expandedLandscape) {
        return child;
    }
    auto* frame = new QWidget;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    child->setMaximumWidth(homeViewsExpandedWidth);
    row->addStretch(1);
    row->addWidget(child, 1000);
    row->addStretch(1);
    return frame;
}

VerdaneDayHeader::VerdaneDayHeader(QString label, bool folded, std::function<void()> onToggle,
                                   std::optional<double> turnedFrom, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      folded_(folded),
      onToggle_(std::move(onToggle)),
      turn_(turnedFrom.value_or(folded ? 1.0 : 0.0)) {
    setObjectName(QStringLiteral("verdane-day-header"));
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (turnedFrom) {
        turning_ = new QVariantAnimation(this);
        turning_->setStartValue(*turnedFrom);
        turning_->setEndValue(folded ? 1.0 : 0.0);
        turning_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(turning_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            turn_ = value.toDouble();
            update();
        });
    }
}

QSize VerdaneDayHeader::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(12);
    return {200, QFontMetrics(font).height() + 2 * 12};
}

void VerdaneDayHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (turning_ && turning_->state() == QAbstractAnimation::Stopped && turn_ != turning_->endValue().toDouble()) {
        const auto length = AppMotion::duration(this);
        if (length.count() == 0) {
            turn_ = turning_->endValue().toDouble();
            update();
            return;
        }
        turning_->setDuration(int(length.count()));
        turning_->start();
    }
}

void VerdaneDayHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = appThemeSecondaryTextColor(this, QColor::fromRgba(0xFF757575));
    const QColor line = appThemeNeutralBorderColor(this, QColor::fromRgba(0xFFE0E0E0));
    const double middle = height() / 2.0;

    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(label_) + 24;
    const QRectF textBox((width() - textWidth) / 2.0, 0, textWidth, height());
    const QRectF arrowBox(width() - 24, middle - 12, 24, 24);
    // The divider runs across the width and leaves room for the label and the
    // arrow, whatever the page behind them shows.
    painter.fillRect(QRectF(0, middle - 0.5, textBox.left(), 1), line);
    painter.fillRect(QRectF(textBox.right(), middle - 0.5, arrowBox.left() - textBox.right(), 1), line);
    painter.setPen(secondary);
    painter.drawText(textBox, Qt::AlignCenter, label_);

    painter.save();
    painter.translate(arrowBox.center());
    painter.rotate(180.0 * turn_);
    paintVerdaneIcon(painter, QRectF(-8, -8, 16, 16), VerdaneIcon{homeViewsArrowUpGlyph}, 16, secondary);
    painter.restore();
}

void VerdaneDayHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle_) {
        onToggle_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QWidget* verdaneEmptyState(QWidget* context, bool searchMode) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("verdane-empty-state"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    const QColor secondary = appThemeSecondaryTextColor(context, QColor::fromRgba(0xFF757575));
    auto* icon = new QLabel;
    QPixmap glyph(128, 128);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        paintVerdaneIcon(painter, QRectF(0, 0, 128, 128), VerdaneIcon{homeViewsScatterPlotGlyph}, 128, secondary);
    }
    glyph.setDevicePixelRatio(2);
    icon->setPixmap(glyph);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(16);
    auto* title =
        new QLabel(searchMode ? appInlineText(context, "没有找到相关行为", "沒有找到相關行為", "No matching actions")
                              : appInlineText(context, "还没有行为记录", "還沒有行為記錄", "No actions yet"));
    title->setObjectName(QStringLiteral("verdane-empty-title"));
    setAppTextStyle(title, AppTextStyle::titleMedium);
    auto* line = new QLabel(
        searchMode ? appInlineText(context, "试试其他搜索条件", "試試其他搜尋條件", "Try different search terms")
                   : appInlineText(context, "点击右下角的\"+\"号开始记录", "點擊右下角的「+」號開始記錄",
                                   "Tap \"+\" to start recording"));
    line->setObjectName(QStringLiteral("verdane-empty-line"));
    setAppTextStyle(line, AppTextStyle::bodyMedium);
    for (QLabel* label : {title, line}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(secondary.name(QColor::HexArgb)));
    }
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(line);
    return box;
}

VerdaneCommitmentsBox::VerdaneCommitmentsBox(QWidget* content, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("verdane-current-commitments"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
}

void VerdaneCommitmentsBox::paintEvent(QPaintEvent*) {
    const auto theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (theme->liquid()) {
        QColor fill = theme->scheme.surfaceContainerHighest.isValid() ? theme->scheme.surfaceContainerHighest
                                                                      : theme->scheme.surface;
        fill.setAlphaF(0.26f);
        painter.fillPath(theme->cornerShape(box, 22), fill);
        return;
    }
    QColor orange = QColor::fromRgba(0xFFFF9800);
    const QPainterPath shape = theme->cornerShape(box, 12);
    orange.setAlphaF(0.03f);
    painter.fillPath(shape, orange);
    orange.setAlphaF(0.3f);
    painter.setPen(QPen(orange, 1));
    painter.drawPath(shape);
}

void VerdaneCommitmentsBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace verdane
