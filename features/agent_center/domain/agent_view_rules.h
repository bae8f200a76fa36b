#pragma once
// The rules behind the agent views, free of widgets: what the chat input
// allows, which entries the conversation menu offers, how many agent card
// columns fit, how the conversation pages merge into one list, and how the
// source picker chooses and lists records.
#include "core/json/json.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"
#include "features/agent_center/domain/entities/ai_context_source.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace verdane {

// ----- chat input -----

struct ChatInputState {
    // Unicode code points of the text.
    qint64 count = 0;
    // A limit is set and the count exceeds it.
    bool tooLong = false;
    // Enabled, allowed to chat, not too long, and not blank.
    bool canSend = false;
};

ChatInputState chatInputState(const QString& text, std::optional<qint64> maxCharacters, bool enabled, bool canChat);

// ----- conversation menu -----

struct ConversationMenuInputs {
    bool inspirationDiscussion = false;
    // The embedded toolbar's menu (no "history"; "details" toggles the side panel).
    bool sideLayout = false;
    bool hasConversationId = false;
    bool agentLoaded = false;
    bool sending = false;
    bool mutating = false;
    // The loaded conversation reports a generation in progress.
    bool generationInProgress = false;
    // The loaded conversation's status is "ARCHIVED".
    bool archived = false;
};

struct ConversationMenuEntry {
    // "source", "new", "history", "details", "rename", "feedback", "archive" or "delete".
    QString value;
    bool enabled = true;
    bool destructive = false;
    bool operator==(const ConversationMenuEntry&) const = default;
};

QList<ConversationMenuEntry> conversationMenuEntries(const ConversationMenuInputs& inputs);

// ----- agents grid -----

// Two columns from 900 logical pixels of width, else one.
int agentGridColumns(double availableWidth);

// ----- conversation pages -----

// One page as a cache-first view shows it.
struct ConversationPageView {
    // The value a cached read shows: the current value, kept while refreshing
    // and through a transient failure; nothing otherwise.
    std::optional<AiPage<AiConversationSummary>> shown;
    // Loading and nothing to show yet.
    bool loadingWithoutValue = false;
    // The page reports a failure (shown or not).
    std::exception_ptr failure;
};

struct MergedConversations {
    // Every page's conversations, the first occurrence of an id kept.
    QList<AiConversationSummary> merged;
    // Those whose archived state matches the view.
    QList<AiConversationSummary> filtered;
    // The last page is shown and not the service's last.
    bool hasMore = false;
    // The last page loads with nothing to show.
    bool loadingMore = false;
    // The last page reports a failure: its retry replaces the progress footer.
    bool lastPageFailed = false;
};

MergedConversations mergeConversationPages(const QList<ConversationPageView>& pages, bool showArchived);

// Fewer than this many conversations in the view load one more page by themselves.
inline constexpr int kConversationCoverage = 12;
// Scrolling within this distance of the end loads one more page.
inline constexpr double kConversationLoadAhead = 240;

// ----- source picker -----

struct SourceToggleResult {
    QList<AiContextReference> selected;
    // Ticking was refused because the limit (above 1) is reached.
    bool limitReached = false;
};

// Ticks or unticks one reference. With the limit 1 a tick replaces the
// selection; above 1 a tick at or over the limit is refused.
SourceToggleResult toggleSource(const QList<AiContextReference>& selected, const AiContextReference& reference,
                                bool ticked, qint64 limit);

// The initial selection: references of the offered modules, in order, duplicates collapsed.
QList<AiContextReference> initialSources(const QList<AiContextReference>& initial, const QStringList& modules);

struct SourceListing {
    QList<AiContextSource> records;
    QString cursor;
    bool hasMore = false;
};

// Appends an answer of the context options to the records listed so far:
// objects only, ids compared as JSON values (the first occurrence wins); the
// paging goes on only while "hasMore" is true and the new cursor is neither
// empty nor the one the request sent.
SourceListing appendSourceRecords(const QList<AiContextSource>& listed, const Json& answer,
                                  const QString& requestCursor);

}  // namespace verdane
