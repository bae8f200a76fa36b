#pragma once
// Small pieces the agent pages share: the glyphs they draw, a text label in a
// type style, a tappable card, and the chips of an agent's requirements.
#include "core/theme/app_typography.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace verdane {

namespace agentGlyph {
inline constexpr char32_t toll = 0xE8E0;
inline constexpr char32_t premium = 0xE7AF;
inline constexpr char32_t forum = 0xE0BF;
inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t schedule = 0xE8B5;
inline constexpr char32_t apps = 0xE5C3;
inline constexpr char32_t history = 0xE889;
inline constexpr char32_t addComment = 0xE266;
inline constexpr char32_t info = 0xE88E;
inline constexpr char32_t edit = 0xE3C9;
inline constexpr char32_t error = 0xE000;
inline constexpr char32_t archive = 0xE149;
inline constexpr char32_t unarchive = 0xE169;
inline constexpr char32_t deleteForever = 0xE872;
inline constexpr char32_t article = 0xEF42;
inline constexpr char32_t send = 0xE163;
inline constexpr char32_t libraryAdd = 0xE02E;
inline constexpr char32_t psychology = 0xEA4A;
inline constexpr char32_t wallet = 0xE850;
inline constexpr char32_t inventory = 0xE1A1;
inline constexpr char32_t folder = 0xE2C7;
inline constexpr char32_t search = 0xE8B6;
inline constexpr char32_t chatBubble = 0xE0CA;
inline constexpr char32_t favorite = 0xE87D;
inline constexpr char32_t warning = 0xE002;
}  // namespace agentGlyph

// A word-wrapped label in a type style; muted draws it in the on-surface-variant colour.
QLabel* agentLabel(const QString& text, AppTextStyle style, QWidget* parent, bool muted = false, int weight = -1);
// Gives a label a colour of its own over the theme's style sheet (set again only when it changes).
void setAgentLabelColour(QLabel* label, const QColor& colour);
// Keeps a label to at most `lines` lines of its font (the rest is cut at the bottom).
void limitLines(QLabel* label, int lines);
// A square glyph in the given colour (the primary colour when invalid).
QLabel* agentGlyphLabel(char32_t codePoint, int size, QWidget* parent, QColor color = {});

// A card that runs `onTap` when pressed (inert without one), holding `content`.
QWidget* agentTappableCard(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr);

// "需要 Pro+" / "Requires Pro+".
QString requiredLevelText(const QWidget* context, qint64 level);
// "每个会话最多 3 轮" / "Up to 3 turns per conversation".
QString turnLimitText(const QWidget* context, qint64 rounds);

}  // namespace verdane
