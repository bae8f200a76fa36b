#pragma once
// What an agent's icon shows (an emoji or a configured glyph), found from the
// source's own look or, for a source that only names its agent, the catalogue's.
#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QColor>
#include <QString>

#include <optional>

class QFont;
class QPainter;
class QRectF;

namespace verdane {

// Whether a text is drawn as an emoji: 1..32 UTF-16 units forming exactly one grapheme cluster.
bool isAiAgentEmoji(const QString& text);

struct AiAgentIconSource {
    std::optional<QString> agentCode;
    std::optional<QString> iconKey;
    std::optional<QString> iconColor;
    std::optional<QString> emoji;
    std::optional<qint64> agentId;
};

// What an agent's icon shows: the source's own look, or, for a source that
// only names its agent, the agent's look in the catalogue (none while unknown).
AiAgentIconSource shownAiAgentIcon(ProviderContainer* container, const AiAgentIconSource& source);
// Paints the icon `shown` (from shownAiAgentIcon) at `size` into `box`: its
// emoji in `font`'s style, else its glyph in its colour or `fallbackColor`.
void paintAiAgentIcon(QPainter& painter, const QRectF& box, const AiAgentIconSource& shown, double size,
                      const QColor& fallbackColor, const QFont& font);

// Whether the source only names its agent, so that its look is the catalogue's.
bool aiAgentIconNeedsLookup(const AiAgentIconSource& source);
// The emoji `shown` is drawn as at `size` in `font`'s style, or empty when it
// is drawn as a glyph (also for an emoji that no installed font can draw).
QString aiAgentDrawnEmoji(const AiAgentIconSource& shown, const QFont& font, double size);
// The glyph `shown` is drawn as when it is no emoji: its icon key, else the robot.
VerdaneIcon aiAgentGlyph(const AiAgentIconSource& shown);
// The icon of a chat's agent: the agent's configured look, else the robot.
AiAgentIconSource chatAgentIconSource(const QString& agentCode, const std::optional<AiAgent>& agent);

}  // namespace verdane
