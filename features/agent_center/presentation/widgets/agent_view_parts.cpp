/*
 * Holds the helpers that make labels, glyphs, cards and sentences look and read alike on the agent
 * pages. Each one is independent and keeps no state of its own, except that setAgentLabelColour
 * remembers the last colour in a property on the label.
 */
#include "features/agent_center/presentation/widgets/agent_view_parts.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/presentation/agent_plugin.h"

#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

QLabel* agentLabel(const QString& text, AppTextStyle style, QWidget* parent, bool muted, int weight) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text shows any markup in an agent's name or description as typed; QLabel would
    // otherwise detect and render it.
    label->setTextFormat(Qt::PlainText);
    setAppTextStyle(label, style, weight >= 0 ? AppTextStyleChange{.weight = weight} : AppTextStyleChange{});
    if (muted) {
        setAppSecondaryText(label);
    }
    return label;
}

// The theme's style sheet colours every label: a label of its own colour needs a rule of its own.
void setAgentLabelColour(QLabel* label, const QColor& colour) {
    // A label never coloured here yields an invalid QColor, so its first valid colour always gets
    // through. Later calls with the same colour skip the restyling.
    if (label->property("agentTextColour").value<QColor>() != colour) {
        label->setProperty("agentTextColour", colour);
        setAppLabelColor(label, colour);
    }
}

void limitLines(QLabel* label, int lines) {
    // The font is read now, so call this after the label's style is set. With a line spacing of
    // 18, two lines give a maximum height of 38.
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * lines + 2);
}

QLabel* agentGlyphLabel(char32_t codePoint, int size, QWidget* parent, QColor color) {
    auto* label = new QLabel(parent);
    const QColor shown = color.isValid() ? color : AppTheme::of(parent)->scheme.primary;
    // The pixmap is drawn once in the colour chosen now; a later theme change does not recolour
    // it.
    label->setPixmap(verdaneGlyphIcon(codePoint, shown, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QWidget* agentTappableCard(QWidget* content, std::function<void()> onTap, QWidget* parent) {
    auto* tile = new AppAdaptiveSelectorTile(content, {.onTap = std::move(onTap), .radius = 16}, parent);
    return tile;
}

QString requiredLevelText(const QWidget* context, qint64 level) {
    // The prefixes end in a space because the level name is appended directly.
    return appInlineText(context, "需要 ", "需要 ", "Requires ") + subscriptionLevelName(level);
}

QString turnLimitText(const QWidget* context, qint64 rounds) {
    const QString n = QString::number(rounds);
    // Each language gets its whole sentence, since the number stands in the middle and the words
    // around it differ.
    return AppLocalizations::of(context).pick(QStringLiteral("每个会话最多 ") + n + QStringLiteral(" 轮"),
                                              QStringLiteral("每個對話最多 ") + n + QStringLiteral(" 輪"),
                                              QStringLiteral("Up to ") + n + QStringLiteral(" turns per conversation"));
}

}  // namespace verdane
