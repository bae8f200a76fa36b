/*
 * Draws a short price text centred on a small rounded background. The text and font are fixed in
 * the constructor; sizeHint measures them and paintEvent draws them, so both must use the widget's
 * own font. The colours are looked up at each paint.
 */
#include "features/agent_center/presentation/widgets/agent_price_chip.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace verdane {

AgentPriceChip::AgentPriceChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QFont font = this->font();
    font.setPointSizeF(10);
    font.setBold(true);
    setFont(font);
    setToolTip(text);
}

QString AgentPriceChip::text() const { return text_; }

QSize AgentPriceChip::sizeHint() const {
    // Leaves 6 pixels at each side of the text and 2 above and below: a text 40 wide in a font 15
    // high asks for 52 by 19.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text_) + 12, metrics.height() + 4);
}

void AgentPriceChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const bool classicLight = isClassicLightTheme(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, classicLight ? QColor(0xFFF57C00) : scheme.tertiaryContainer);
    painter.setPen(classicLight ? QColor(Qt::white) : scheme.onTertiaryContainer);
    // The text is neither wrapped nor shortened with dots, so a chip squeezed below its size hint
    // loses the ends; the tooltip still has it in full.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace verdane
