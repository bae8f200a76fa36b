/*
 * Pure functions that compute what the agent views show from values passed in, with no state kept
 * between calls. The paging and picker rules take the earlier result as an argument and return a
 * new one, so the caller must store it and pass it to the next call. Order is preserved
 * throughout, and where ids or references repeat, the first occurrence stays.
 */
#include "features/agent_center/domain/agent_view_rules.h"

#include "core/json/json_text.h"

#include <QSet>

namespace verdane {

ChatInputState chatInputState(const QString& text, std::optional<qint64> maxCharacters, bool enabled, bool canChat) {
    ChatInputState state;
    // Counting UTF-16 units would charge an emoji outside the basic plane twice; as UCS-4 it
    // counts once. With a limit of 10, a count of 10 passes and 11 is too long.
    state.count = text.toUcs4().size();
    state.tooLong = maxCharacters.has_value() && state.count > *maxCharacters;
    state.canSend = enabled && canChat && !state.tooLong && !text.trimmed().isEmpty();
    return state;
}

QList<ConversationMenuEntry> conversationMenuEntries(const ConversationMenuInputs& in) {
    const bool canEdit = !in.sending && !in.mutating && !in.generationInProgress;
    QList<ConversationMenuEntry> entries;
    if (in.inspirationDiscussion) {
        entries.append({QStringLiteral("source"), true});
    } else {
        // While a message is being sent, a new conversation can be started only if the current one
        // already has an id; a first message still without one blocks it.
        entries.append({QStringLiteral("new"), !in.mutating && !(in.sending && !in.hasConversationId)});
        if (!in.sideLayout) {
            entries.append({QStringLiteral("history"), !in.mutating});
        }
        entries.append({QStringLiteral("details"), in.agentLoaded});
    }
    if (in.hasConversationId) {
        entries.append({QStringLiteral("rename"), canEdit});
        entries.append({QStringLiteral("feedback"), canEdit});
        if (!in.archived) {
            entries.append({QStringLiteral("archive"), canEdit});
        }
        // The third value marks the entry as destructive.
        entries.append({QStringLiteral("delete"), canEdit, true});
    }
    return entries;
}

int agentGridColumns(double availableWidth) { return availableWidth >= 900 ? 2 : 1; }

MergedConversations mergeConversationPages(const QList<ConversationPageView>& pages, bool showArchived) {
    MergedConversations result;
    QSet<QString> kept;
    for (const ConversationPageView& page : pages) {
        if (!page.shown) {
            continue;
        }
        for (const AiConversationSummary& conversation : page.shown->content) {
            if (kept.contains(conversation.conversationId)) {
                continue;
            }
            // The id is recorded before the archive filter, so the first copy alone decides. If
            // page 1 has c1 as active and page 2 has it as archived, c1 is missing from the
            // archived view.
            kept.insert(conversation.conversationId);
            result.merged.append(conversation);
            if (conversation.isArchived() == showArchived) {
                result.filtered.append(conversation);
            }
        }
    }
    if (!pages.isEmpty()) {
        // Paging state comes from the last requested page alone; a gap or failure in an earlier
        // page does not affect it.
        const ConversationPageView& last = pages.last();
        result.hasMore = last.shown.has_value() && !last.shown->last;
        result.loadingMore = last.loadingWithoutValue;
        result.lastPageFailed = static_cast<bool>(last.failure);
    }
    return result;
}

SourceToggleResult toggleSource(const QList<AiContextReference>& selected, const AiContextReference& reference,
                                bool ticked, qint64 limit) {
    SourceToggleResult result{selected};
    // With limit 3 and three selected, a tick is refused even for a reference already in the list.
    // A limit of 0 or below never refuses and never replaces, so it acts as no limit.
    if (ticked && limit > 1 && selected.size() >= limit) {
        result.limitReached = true;
        return result;
    }
    if (ticked) {
        if (limit == 1) {
            result.selected.clear();
        }
        if (!result.selected.contains(reference)) {
            result.selected.append(reference);
        }
    } else {
        result.selected.removeAll(reference);
    }
    return result;
}

QList<AiContextReference> initialSources(const QList<AiContextReference>& initial, const QStringList& modules) {
    QList<AiContextReference> selected;
    for (const AiContextReference& reference : initial) {
        if (modules.contains(reference.module) && !selected.contains(reference)) {
            selected.append(reference);
        }
    }
    return selected;
}

SourceListing appendSourceRecords(const QList<AiContextSource>& listed, const Json& answer,
                                  const QString& requestCursor) {
    SourceListing listing{listed};
    // Starting from the ids already listed drops records that overlap with earlier answers; adding
    // each new id as it comes also drops repeats within this answer.
    QList<Json> seen;
    for (const AiContextSource& record : listed) {
        seen.append(record.idValue());
    }
    // Stays null when the answer is no object or "records" is absent or no array; the listed
    // records are then returned unchanged.
    const Json* records = nullptr;
    if (answer.is_object()) {
        const auto found = answer.find("records");
        if (found != answer.end() && found->is_array()) {
            records = &*found;
        }
    }
    if (records) {
        for (const Json& record : *records) {
            if (!record.is_object()) {
                continue;
            }
            const AiContextSource source = AiContextSource::fromJson(record);
            if (seen.contains(source.idValue())) {
                continue;
            }
            seen.append(source.idValue());
            listing.records.append(source);
        }
    }
    QString cursor;
    if (answer.is_object()) {
        const auto next = answer.find("nextCursor");
        if (next != answer.end() && !next->is_null()) {
            cursor = json::textForm(*next);
        }
    }
    bool more = false;
    if (answer.is_object()) {
        const auto flag = answer.find("hasMore");
        // The type is checked before get<bool>(), which throws on a value that is not a boolean.
        more = flag != answer.end() && flag->is_boolean() && flag->get<bool>();
    }
    listing.cursor = cursor;
    // An answer to cursor "a" that names "a" again would fetch the same page endlessly, so it ends
    // the paging even when "hasMore" is true.
    listing.hasMore = more && !cursor.isEmpty() && cursor != requestCursor;
    return listing;
}

}  // namespace verdane
