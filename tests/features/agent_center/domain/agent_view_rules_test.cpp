// The agent views' rules as tables: the chat input, the conversation menu,
// the card columns, the merge of conversation pages and the source picker.
#include "features/agent_center/domain/agent_view_rules.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Count, tooLong and canSend are checked separately because a refused text need not be too long.
// The blank, empty, disabled and not-allowed rows all expect tooLong false and canSend false. A
// change that derives one flag from the other fails here.
TEST(ChatInputRules, CountsCodePointsAndRefusesWhatCannotBeSent) {
    struct Case {
        const char* name;
        QString text;
        std::optional<qint64> limit;
        bool enabled;
        bool canChat;
        qint64 count;
        bool tooLong;
        bool canSend;
    };
    // Three people of two units each plus two joiners of one unit make 3 * 2 + 2 = 8 units, but 3
    // + 2 = 5 code points. Counting with QString::size() would give 8 and refuse this text in the
    // row whose limit is five.
    const QString family = QString::fromUtf8("👨‍👩‍👧");  // five code points, eight UTF-16 units
    // A text exactly at the limit passes: 3 of 3 may be sent, while 4 of 3 may not. Blanks are
    // counted but do not make a message, so three spaces, a line break and a space give a count of
    // 5 with canSend false. The row without a limit uses 5000 characters to show that no hidden
    // cap takes its place.
    const Case cases[] = {
        {"exactly at the limit", QStringLiteral("abc"), 3, true, true, 3, false, true},
        {"one code point over", QStringLiteral("abcd"), 3, true, true, 4, true, false},
        {"an emoji of several code points counts them all", family, 4, true, true, 5, true, false},
        {"the same emoji within a limit of five", family, 5, true, true, 5, false, true},
        {"no limit refuses nothing", QString(5000, QLatin1Char('x')), std::nullopt, true, true, 5000, false, true},
        {"blanks only", QStringLiteral("   \n "), 10, true, true, 5, false, false},
        {"disabled input", QStringLiteral("hi"), 10, false, true, 2, false, false},
        {"the agent may not chat", QStringLiteral("hi"), 10, true, false, 2, false, false},
        {"empty", QString(), 10, true, true, 0, false, false},
    };
    // The row's name is streamed into each expectation, since all rows share the same three lines
    // and a failure could not be placed without it.
    for (const Case& c : cases) {
        const ChatInputState state = chatInputState(c.text, c.limit, c.enabled, c.canChat);
        EXPECT_EQ(state.count, c.count) << c.name;
        EXPECT_EQ(state.tooLong, c.tooLong) << c.name;
        EXPECT_EQ(state.canSend, c.canSend) << c.name;
    }
}

// Turns a menu into one line, so that a single comparison covers which entries exist, their order,
// and both marks. "(off)" is written before "!", so a disabled destructive entry reads
// "delete(off)!", and expected texts must keep that order.
QString menuText(const QList<ConversationMenuEntry>& entries) {
    QStringList parts;
    for (const ConversationMenuEntry& entry : entries) {
        parts.append(entry.value + (entry.enabled ? QString() : QStringLiteral("(off)")) +
                     (entry.destructive ? QStringLiteral("!") : QString()));
    }
    return parts.join(QLatin1Char(' '));
}

// An entry that does not apply is either missing or present but disabled, and the rows keep the
// two apart. An archived conversation has no archive entry at all, while sending leaves the entry
// in place and marks it "(off)".
TEST(ConversationMenuRules, EntriesOrderAndEnabling) {
    struct Case {
        const char* name;
        // A row names just the inputs that matter to it; the others keep the defaults of
        // ConversationMenuInputs. A changed default therefore changes the meaning of many rows at
        // once.
        ConversationMenuInputs inputs;
        const char* entries;
    };
    // Sending and mutating block different entries. While an open conversation is sending, new and
    // history stay usable and the four entries that act on the conversation are off. In a new
    // conversation the first turn turns off new instead. A running change turns off new and
    // history as well, and details stays on in all three cases. An inspiration discussion starts
    // with source in place of new, history and details.
    const Case cases[] = {
        {"new conversation, agent loading", {}, "new history details(off)"},
        {"new conversation, stand-alone", {.agentLoaded = true}, "new history details"},
        {"embedded toolbar has no history", {.sideLayout = true, .agentLoaded = true}, "new details"},
        {"open conversation",
         {.hasConversationId = true, .agentLoaded = true},
         "new history details rename feedback archive delete!"},
        {"archived conversation has no archive entry",
         {.hasConversationId = true, .agentLoaded = true, .archived = true},
         "new history details rename feedback delete!"},
        {"sending in an open conversation",
         {.hasConversationId = true, .agentLoaded = true, .sending = true},
         "new history details rename(off) feedback(off) archive(off) delete(off)!"},
        {"sending the first turn of a new conversation", {.agentLoaded = true, .sending = true},
         "new(off) history details"},
        {"a change is running",
         {.hasConversationId = true, .agentLoaded = true, .mutating = true},
         "new(off) history(off) details rename(off) feedback(off) archive(off) delete(off)!"},
        {"the service reports a generation",
         {.hasConversationId = true, .agentLoaded = true, .generationInProgress = true},
         "new history details rename(off) feedback(off) archive(off) delete(off)!"},
        {"inspiration discussion",
         {.inspirationDiscussion = true, .hasConversationId = true, .agentLoaded = true},
         "source rename feedback archive delete!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menuText(conversationMenuEntries(c.inputs)), QString::fromUtf8(c.entries)) << c.name;
    }
}

// The switch happens at 900 itself: 899.5 still gives one column and 900 gives two. The width is a
// double, so the fractional row catches rounding before the comparison. A width of 0 still yields
// one column, which keeps a layout that divides by the count from dividing by zero, and 1180 does
// not yet give a third.
TEST(AgentGridRules, TwoColumnsFromNineHundred) {
    const std::pair<double, int> cases[] = {{0, 1}, {899.5, 1}, {900, 2}, {1180, 2}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(agentGridColumns(width), columns) << width;
    }
}

// Builds a summary with just an id and a status, which is all the merge rows below compare or
// filter on. The archived state travels as the status text "ARCHIVED", not as a flag.
AiConversationSummary conversation(const char* id, bool archived = false) {
    AiConversationSummary summary;
    summary.conversationId = QString::fromLatin1(id);
    summary.status = archived ? QStringLiteral("ARCHIVED") : QStringLiteral("ACTIVE");
    return summary;
}

// A page that has its value and neither loads nor failed. With last set to false it stands for a
// page that has a successor, which is what the hasMore expectations depend on.
ConversationPageView page(QList<AiConversationSummary> content, bool last) {
    return {.shown = AiPage<AiConversationSummary>{std::move(content), last}};
}

// Joins the ids in list order, so a wrong order fails as well as a wrong set. An empty list gives
// an empty text, which the rows without visible conversations expect.
QString ids(const QList<AiConversationSummary>& list) {
    QStringList parts;
    for (const AiConversationSummary& summary : list) {
        parts.append(summary.conversationId);
    }
    return parts.join(QLatin1Char(','));
}

// The pages are merged first and filtered afterwards, and the paging flags follow the pages, not
// the filtered list. When page one holds nothing but archived conversations, the filtered list is
// empty while hasMore stays true, so the caller can still ask for the next page.
TEST(ConversationPagingRules, MergeFilterAndPagingFlags) {
    // One exception pointer serves both failing rows. The rows look at whether a page carries a
    // failure, not at what the exception says.
    const std::exception_ptr failure = std::make_exception_ptr(std::runtime_error("offline"));
    struct Case {
        const char* name;
        QList<ConversationPageView> pages;
        // Chooses one side, it does not add to the view: for "a" active and "b" archived, false
        // shows "a" and true shows "b" alone. The merged list is "a,b" both times.
        bool showArchived;
        const char* merged;
        const char* filtered;
        bool hasMore;
        bool loadingMore;
        bool lastPageFailed;
    };
    // The last page decides the flags. With no value yet it reports loadingMore or lastPageFailed
    // and hasMore is false, even though the page before it was not the last. If it failed but
    // still has a value, the value is merged and its own last flag counts, so "a,b" comes with
    // hasMore and lastPageFailed both true. Pages [a,b] and [b,c] merge to a,b,c because the
    // second b is skipped.
    const Case cases[] = {
        {"one page, last", {page({conversation("a"), conversation("b", true)}, true)}, false, "a,b", "a", false, false,
         false},
        {"archived view", {page({conversation("a"), conversation("b", true)}, true)}, true, "a,b", "b", false, false,
         false},
        {"an id on two pages is kept at its first place",
         {page({conversation("a"), conversation("b")}, false), page({conversation("b"), conversation("c")}, true)},
         false, "a,b,c", "a,b,c", false, false, false},
        {"more after the last shown page", {page({conversation("a")}, false)}, false, "a", "a", true, false, false},
        {"the next page loads with nothing shown",
         {page({conversation("a")}, false), {.loadingWithoutValue = true}}, false, "a", "a", false, true, false},
        {"the next page failed without a value",
         {page({conversation("a")}, false), {.failure = failure}}, false, "a", "a", false, false, true},
        {"a transient failure keeps the page's value and its flags",
         {page({conversation("a")}, false),
          {.shown = AiPage<AiConversationSummary>{{conversation("b")}, false}, .failure = failure}},
         false, "a,b", "a,b", true, false, true},
        {"page one all archived", {page({conversation("a", true), conversation("b", true)}, false)}, false, "a,b", "",
         true, false, false},
        {"nothing at all", {}, false, "", "", false, false, false},
    };
    for (const Case& c : cases) {
        // Both lists and all flags come from one call, so they describe the same set of pages.
        const MergedConversations merged = mergeConversationPages(c.pages, c.showArchived);
        EXPECT_EQ(ids(merged.merged), QString::fromLatin1(c.merged)) << c.name;
        EXPECT_EQ(ids(merged.filtered), QString::fromLatin1(c.filtered)) << c.name;
        EXPECT_EQ(merged.hasMore, c.hasMore) << c.name;
        EXPECT_EQ(merged.loadingMore, c.loadingMore) << c.name;
        EXPECT_EQ(merged.lastPageFailed, c.lastPageFailed) << c.name;
    }
}

AiContextReference ref(const char* module, const char* id) {
    return {QString::fromLatin1(module), QString::fromLatin1(id)};
}

// Writes each reference as module:id in selection order. The module is part of the text because
// the same id may occur in two modules.
QString refs(const QList<AiContextReference>& list) {
    QStringList parts;
    for (const AiContextReference& reference : list) {
        parts.append(reference.module + QLatin1Char(':') + reference.id);
    }
    return parts.join(QLatin1Char(','));
}

// A toggle returns a new selection together with limitReached, which is true just where a tick was
// refused for lack of room. Replacing the single choice, unticking, and ticking something already
// selected all leave it false.
TEST(SourcePickerRules, ToggleKeepsTheLimit) {
    // Gives actions:0 to actions:19, a selection exactly as large as the limit of twenty used
    // below.
    QList<AiContextReference> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.append({QStringLiteral("actions"), QString::number(i)});
    }
    struct Case {
        const char* name;
        QList<AiContextReference> selected;
        AiContextReference reference;
        bool ticked;
        qint64 limit;
        QString expected;
        bool limitReached;
    };
    // Limit one behaves like a radio button: ticking actions:2 replaces actions:1. A larger limit
    // refuses instead, so the twenty-first tick returns the twenty unchanged. Unticking ignores
    // the limit: twenty selected under a limit of 2 become nineteen, otherwise a selection left
    // over from a higher limit could not be reduced.
    const Case cases[] = {
        {"tick adds in order", {ref("actions", "1")}, ref("inspirations", "2"), true, 3,
         QStringLiteral("actions:1,inspirations:2"), false},
        {"limit one replaces", {ref("actions", "1")}, ref("actions", "2"), true, 1, QStringLiteral("actions:2"), false},
        {"limit twenty refuses the twenty-first", twenty, ref("actions", "x"), true, 20, refs(twenty), true},
        {"untick removes", {ref("actions", "1"), ref("actions", "2")}, ref("actions", "1"), false, 3,
         QStringLiteral("actions:2"), false},
        {"untick works over the limit", twenty, ref("actions", "0"), false, 2, refs(twenty.mid(1)), false},
        {"the same reference twice stays once", {ref("actions", "1")}, ref("actions", "1"), true, 3,
         QStringLiteral("actions:1"), false},
    };
    for (const Case& c : cases) {
        const SourceToggleResult result = toggleSource(c.selected, c.reference, c.ticked, c.limit);
        EXPECT_EQ(refs(result.selected), c.expected) << c.name;
        EXPECT_EQ(result.limitReached, c.limitReached) << c.name;
    }
    // The starting selection goes through the same kind of rules without a user's tick. Goals is
    // not in the offered modules, so goals:1 goes, the second actions:1 is dropped, and the order
    // of the rest is kept.
    EXPECT_EQ(refs(initialSources({ref("goals", "1"), ref("actions", "1"), ref("actions", "1"), ref("actions", "2")},
                                  {QStringLiteral("actions")})),
              QStringLiteral("actions:1,actions:2"))
        << "modules no longer offered are dropped, duplicates collapse";
}

// The records already listed are the base of each row, and an answer can add to them but not
// remove or reorder them. Whether paging goes on depends on the flag and on the cursor, as asking
// again with the same cursor could repeat forever.
TEST(SourcePickerRules, AppendRecordsAndStopPaging) {
    // One id is the number 1 and the other the text "2", so the rows can tell a comparison of JSON
    // values from a comparison of texts.
    const QList<AiContextSource> listed{AiContextSource::fromJson(Json{{"id", 1}, {"title", "one"}}),
                                        AiContextSource::fromJson(Json{{"id", "2"}})};
    struct Case {
        const char* name;
        Json answer;
        QString requestCursor;
        QStringList ids;
        QString cursor;
        bool hasMore;
    };
    // In the second row "1" is new beside the number 1, "2" repeats a listed record, and the last
    // "1" repeats the one just added, which leaves 1, 2, 1 as texts. The numeric cursor 7 is read
    // as "7". A cursor equal to the requested one still lets its records in but ends the paging.
    // Entries that are no objects are skipped without ending it.
    const Case cases[] = {
        {"new records appended, next page", Json{{"records", {Json{{"id", 3}}}}, {"nextCursor", "c2"}, {"hasMore", true}},
         QStringLiteral("c1"), {"1", "2", "3"}, QStringLiteral("c2"), true},
        {"ids compare as JSON: 1 and \"1\" differ, \"2\" repeats",
         Json{{"records", {Json{{"id", "1"}}, Json{{"id", "2"}}, Json{{"id", "1"}}}}, {"nextCursor", 7}, {"hasMore", true}},
         QString(), {"1", "2", "1"}, QStringLiteral("7"), true},
        {"a repeated cursor stops the paging",
         Json{{"records", {Json{{"id", 4}}}}, {"nextCursor", "c1"}, {"hasMore", true}}, QStringLiteral("c1"),
         {"1", "2", "4"}, QStringLiteral("c1"), false},
        {"an empty cursor stops it", Json{{"records", Json::array()}, {"hasMore", true}}, QStringLiteral("c1"),
         {"1", "2"}, QString(), false},
        {"hasMore counts only as a boolean", Json{{"records", Json::array()}, {"nextCursor", "c3"}, {"hasMore", "true"}},
         QStringLiteral("c1"), {"1", "2"}, QStringLiteral("c3"), false},
        {"records that are no objects count for nothing",
         Json{{"records", {1, "x", nullptr}}, {"nextCursor", "c4"}, {"hasMore", true}}, QStringLiteral("c1"),
         {"1", "2"}, QStringLiteral("c4"), true},
        {"no records list at all", Json{{"records", "none"}}, QStringLiteral("c1"), {"1", "2"}, QString(), false},
    };
    for (const Case& c : cases) {
        const SourceListing listing = appendSourceRecords(listed, c.answer, c.requestCursor);
        QStringList got;
        for (const AiContextSource& record : listing.records) {
            // The texts of the ids are compared here, so the number 1 and the text "1" look alike
            // in the result; it is the number of entries that shows both were kept.
            got.append(record.id());
        }
        EXPECT_EQ(got, c.ids) << c.name;
        EXPECT_EQ(listing.cursor, c.cursor) << c.name;
        EXPECT_EQ(listing.hasMore, c.hasMore) << c.name;
    }
}

}  // namespace
}  // namespace verdane
