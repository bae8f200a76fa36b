#pragma once
// The cards of the conversations tab, painted by the list's delegate instead
// of built as widgets: the agent's icon (a clock while a turn is generated),
// the title on one line, the agent and time (and "archived") under it, and the
// menu button at the top end, inside a selector tile's outline.
//
// Where each part goes and in which font and colour is read from one card of
// widgets that is never shown, laid out with the row's texts at the row's
// width, so the painted card matches the widget card it replaces. A row's
// layout is kept while its conversation, width, fonts and day stay; the
// tile's anti-aliased outline is drawn once per size, look and tint into a
// picture that every such card shows (its blended edge pixels may differ from
// a directly drawn outline by one step of 255).
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"

#include <QCache>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class QPainter;
class QWidget;

namespace verdane {

class AppAdaptivePopupMenuButton;
class AppAdaptiveSelectorTile;

// Whether two summaries show the same: a reload that gives this keeps the row as it is.
bool sameConversationSummary(const AiConversationSummary& a, const AiConversationSummary& b);

struct ConversationCardTexts {
    QString title;
    QString subtitle;
};

// The parts of one card, in row coordinates.
struct ConversationCardLayout {
    QRect card;
    QRect icon;
    QRect title;
    QRect subtitle;
    QRect menu;
};

class ConversationCardPainter {
public:
    static constexpr int menuTarget = 1;  // the row target of the menu button

    using Texts = std::function<ConversationCardTexts(const AiConversationSummary&)>;
    using Icon = std::function<AiAgentIconSource(const QString& agentCode)>;
    // The hidden card is made under `context` (in its theme and text scale).
    ConversationCardPainter(QWidget* context, Texts texts, Icon icon);
    ~ConversationCardPainter();

    int height(const AiConversationSummary& summary, int width);
    ConversationCardLayout layout(const AiConversationSummary& summary, int width);
    void paint(QPainter& painter, const AiConversationSummary& summary, const PagedListRowState& row);
    // What the card is read as: its title and the lines under it (agent and time, "archived").
    QString spoken(const AiConversationSummary& summary) const;
    // The menu button as a target of the row at `row`.
    PagedListRowTarget menu(const AiConversationSummary& summary, const QRect& row);
    // The texts of every card may read differently now (the agents' names).
    void forget() { rows_.clear(); }

private:
    struct Row {
        AiConversationSummary summary;
        ConversationCardTexts texts;
        ConversationCardLayout layout;
    };
    const Row& row(const AiConversationSummary& summary, int width);
    ConversationCardLayout laidOut(const ConversationCardTexts& texts, int width);
    const QPixmap& tile(QSize size, const QColor& highlight, const QPainter& on);

    Texts texts_;
    Icon icon_;
    // The hidden card and its parts.
    QPointer<AppAdaptiveSelectorTile> card_;
    QWidget* content_ = nullptr;
    QWidget* iconView_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    AppAdaptivePopupMenuButton* menuButton_ = nullptr;
    QCache<QString, Row> rows_{2048};
    QCache<QString, QPixmap> tiles_{16};  // the outlines, by size, look and tint
    QPixmap clock_;  // the generating turn's glyph
    QColor clockColor_;
};

}  // namespace verdane
