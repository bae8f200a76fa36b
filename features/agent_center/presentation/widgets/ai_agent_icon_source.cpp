/*
 * Decides what an agent's icon looks like and paints it. A source with an emoji or icon key of its
 * own is used as it is; one with just a code or id is filled in from the catalogue. The result is
 * then drawn as text in an emoji font, or as a glyph when there is no drawable emoji. The painter
 * and the query functions share the same helpers, so a caller can ask beforehand what will be
 * drawn.
 */
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_typography.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace verdane {
namespace {

const QString kRobotKey = QStringLiteral("material-symbols:smart_toy");

// Needs a source for which needsLookup() holds: without a code, the id is dereferenced unchecked.
// A code wins over an id, and a catalogue without a value gives the same empty answer as an
// unknown agent.
std::optional<AiAgent> lookedUp(ProviderContainer& container, const AiAgentIconSource& source) {
    if (source.agentCode) {
        const AiAgent* agent = container.read(aiAgentProvider(*source.agentCode))->state().valueOrNull();
        return agent ? std::optional(*agent) : std::nullopt;
    }
    if (const AiAgentList* agents = container.read(aiAgentsProvider)->state().valueOrNull()) {
        for (const AiAgent& agent : *agents) {
            if (agent.agentId == *source.agentId) {
                return agent;
            }
        }
    }
    return std::nullopt;
}

// A colour alone does not count as a look, so a source with a code and a colour is still looked
// up.
bool needsLookup(const AiAgentIconSource& source) {
    return !source.emoji && !source.iconKey && (source.agentCode || source.agentId);
}

QFont aiAgentEmojiFont(const QFont& base, double size) {
    QFont emojiFont = base;
    emojiFont.setFamilies({QStringLiteral("Apple Color Emoji"), QStringLiteral("Noto Color Emoji"),
                           QStringLiteral("Segoe UI Emoji")});
    // The font is a little smaller than the box: size 24 gives int(21.8) = 21 pixels. The lower
    // bound of 1 is there because Qt rejects a pixel size of 0, which a size of 1 would give.
    emojiFont.setPixelSize(qMax(1, int(size / 1.1)));
    return emojiFont;
}

// Whether some installed font, the named families or the system's fallbacks,
// holds a glyph for every visible code point of the emoji; joiners, tags and
// variation selectors draw nothing of their own and are not asked for.
bool fontsCanDraw(const QFont& font, const QString& emoji) {
    const QFontMetrics metrics(font);
    for (const char32_t codePoint : emoji.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        if (category == QChar::Other_Format || category == QChar::Mark_NonSpacing ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        if (!metrics.inFontUcs4(codePoint)) {
            return false;
        }
    }
    return true;
}

// The emoji that `shown` is drawn as, or empty when it is drawn as an icon:
// no single-character emoji, or one no installed font can draw (an empty box).
QString drawnEmoji(const AiAgentIconSource& shown, const QFont& emojiFont) {
    if (!shown.emoji || !isAiAgentEmoji(*shown.emoji) || !fontsCanDraw(emojiFont, *shown.emoji)) {
        return {};
    }
    return *shown.emoji;
}

}  // namespace

// The first grapheme boundary after the start must be the end of the text. A flag of two regional
// indicators has 4 units and its boundary at 4, so it passes; "ok" has its boundary at 1 of 2 and
// fails. A single letter passes too, since clusters are counted and not their kind.
bool isAiAgentEmoji(const QString& text) {
    if (text.isEmpty() || text.size() > 32) {
        return false;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    const qsizetype end = finder.toNextBoundary();
    return end == text.size();
}

AiAgentIconSource shownAiAgentIcon(ProviderContainer* container, const AiAgentIconSource& source) {
    if (!needsLookup(source)) {
        return source;
    }
    const std::optional<AiAgent> agent = container ? lookedUp(*container, source) : std::nullopt;
    // The source's own colour wins over the catalogue's. For an unknown agent, key and emoji stay
    // empty, which is later drawn as the robot.
    return AiAgentIconSource{.iconKey = agent ? agent->iconKey : std::nullopt,
                             .iconColor = source.iconColor ? source.iconColor : (agent ? agent->iconColor : std::nullopt),
                             .emoji = agent ? agent->iconEmoji : std::nullopt};
}

void paintAiAgentIcon(QPainter& painter, const QRectF& box, const AiAgentIconSource& shown, double size,
                      const QColor& fallbackColor, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont emojiFont = aiAgentEmojiFont(font, size);
    if (const QString emoji = drawnEmoji(shown, emojiFont); !emoji.isEmpty()) {
        painter.setFont(emojiFont);
        painter.drawText(box, Qt::AlignCenter, emoji);
    } else {
        paintVerdaneIcon(painter, box, resolveVerdaneIcon(shown.iconKey.value_or(kRobotKey)), size,
                         configuredIconColor(shown.iconColor).value_or(fallbackColor));
    }
    painter.restore();
}

bool aiAgentIconNeedsLookup(const AiAgentIconSource& source) { return needsLookup(source); }

QString aiAgentDrawnEmoji(const AiAgentIconSource& shown, const QFont& font, double size) {
    return drawnEmoji(shown, aiAgentEmojiFont(font, size));
}

VerdaneIcon aiAgentGlyph(const AiAgentIconSource& shown) { return resolveVerdaneIcon(shown.iconKey.value_or(kRobotKey)); }

// The key is filled in even without an agent, so shownAiAgentIcon() returns this source unchanged
// and never looks it up. An emoji, when present and drawable, still takes precedence over the key.
AiAgentIconSource chatAgentIconSource(const QString& agentCode, const std::optional<AiAgent>& agent) {
    return {.agentCode = agentCode,
            .iconKey = agent ? agent->iconKey.value_or(kRobotKey) : kRobotKey,
            .iconColor = agent ? agent->iconColor : std::nullopt,
            .emoji = agent ? agent->iconEmoji : std::nullopt};
}

}  // namespace verdane
