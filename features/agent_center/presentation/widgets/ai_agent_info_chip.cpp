/*
 * Lays out a small glyph and a text side by side and paints a translucent rounded background
 * behind them. The text label keeps the full string apart from what it displays, so it can shorten
 * the text when the row is tight and restore it when there is room again.
 */
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace verdane {
namespace {

// One line in the label style: as wide as its text, and cut with an ellipsis
// when the row is narrower; the whole text stays its tooltip.
class AgentChipText : public QLabel {
public:
    AgentChipText(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setAppTextStyle(this, AppTextStyle::labelMedium);
        setToolTip(full_);
        setAccessibleName(full_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QLabel::setText(full_);
    }
    // Measured from the full text and not the displayed one; otherwise a label once shortened
    // would ask for the shortened width and never grow back.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(full_) + 1, metrics.height()};
    }
    // Lets a layout squeeze the label down to the ellipsis. QLabel's own minimum would hold the
    // row at the width of the text.
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("…")) + 1, metrics.height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Shortens from full_ each time, so widening brings letters back. Both hints ignore the
        // displayed text, so this setText does not change the size the label asks for.
        QLabel::setText(QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

}  // namespace

AiAgentInfoChip::AiAgentInfoChip(char32_t iconCodePoint, const QString& text, QWidget* parent) : QWidget(parent) {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    // With the spacing of 4, a text hint of 60 makes the chip 8 + 15 + 4 + 60 + 10 = 97 wide.
    layout->setContentsMargins(8, 4, 10, 4);
    layout->setSpacing(4);
    auto* icon = new QLabel(this);
    icon->setPixmap(verdaneGlyphIcon(iconCodePoint, scheme.onSecondaryContainer, 15).pixmap(15, 15));
    icon->setFixedSize(15, 15);
    auto* label = new AgentChipText(text, this);
    label->setObjectName(QStringLiteral("ai-agent-info-chip-text"));
    setAppLabelColor(label, scheme.onSecondaryContainer);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    // The label takes the stretch, so spare or missing width falls on the text while the glyph
    // keeps its 15 pixels.
    layout->addWidget(label, 1, Qt::AlignVCenter);
}

void AiAgentInfoChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, withAlpha(AppTheme::of(this)->scheme.secondaryContainer, 0.55));
}

}  // namespace verdane
