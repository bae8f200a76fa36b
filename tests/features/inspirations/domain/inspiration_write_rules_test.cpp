// What a save refuses before anything is written, how Save formats the text,
// and how a stored draft is read.
#include "features/inspirations/domain/inspiration_draft.h"
#include "features/inspirations/domain/inspiration_write_rules.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using Kind = InspirationWriteRefusal::Kind;

// The indentation of the first line goes with the outer trim, so "  - item" becomes a top-level
// bullet. Spaces and tabs at line ends are dropped, and four breaks in a row shrink to two, which
// is one blank line.
TEST(InspirationFormatContent, TrimsAndKeepsOneBlankLine) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  hello  "), QStringLiteral("hello")},
        {QStringLiteral("a\n\n\n\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a   \nb\t"), QStringLiteral("a\nb")},
        {QStringLiteral("\n\n  - item\n"), QStringLiteral("- item")},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(inspirationFormatContent(input), output) << input.toStdString();
    }
}

// A refusal carries its kind and the limit that was passed, and blank text carries 0. An empty
// optional means the write may go ahead.
TEST(InspirationWriteRefusal, ChecksTheTextThenTheServicesLimits) {
    // Limits this small let short literals stand on either side of them: 10 for the text, 3 for
    // the title and 2 for the tags.
    const InspirationMetadata limits = InspirationMetadata::fromJson({{"maxContentCharacters", 10},
                                                                      {"maxTitleCharacters", 3},
                                                                      {"maxTagsPerRecord", 2},
                                                                      {"maxTagNameCharacters", 12},
                                                                      {"maxCustomTags", 20},
                                                                      {"characterCounting", "UNICODE_CODE_POINTS"},
                                                                      {"tagFilterMode", "ALL"},
                                                                      {"analysis", Json::object()}});
    // One character over the text limit of 10.
    const QString eleven(11, QLatin1Char('x'));
    // Without metadata only the text has a limit, 5000, so a long title and nine tags pass. With
    // it, the title is counted after trimming: "  abc  " has seven characters but counts as 3. A
    // text already over the limit passes only while it equals the stored one, so adding a single
    // "y" brings the refusal back.
    const struct {
        const char* name;
        InspirationWrite write;
        std::optional<InspirationWriteRefusal> refusal;
    } cases[] = {
        {"blank text", {.content = QStringLiteral(" \n\t ")}, InspirationWriteRefusal{Kind::emptyText, 0}},
        {"default limit without the service's", {.content = QString(5001, QLatin1Char('x'))},
         InspirationWriteRefusal{Kind::textTooLong, 5000}},
        {"title and tags unchecked without limits",
         {.title = QStringLiteral("a long title"), .content = QStringLiteral("ok"), .tagCount = 9},
         std::nullopt},
        {"over the service's text limit", {.content = eleven, .metadata = limits},
         InspirationWriteRefusal{Kind::textTooLong, 10}},
        // Ten code points: an emoji is one, though two UTF-16 units.
        {"code points, not units", {.content = QString::fromUtf8("🙂🙂🙂🙂🙂12345"), .metadata = limits}, std::nullopt},
        {"a stored longer text kept as it is", {.content = eleven, .storedContent = eleven, .metadata = limits},
         std::nullopt},
        {"a stored longer text changed",
         {.content = eleven + QLatin1Char('y'), .storedContent = eleven, .metadata = limits},
         InspirationWriteRefusal{Kind::textTooLong, 10}},
        {"title counted trimmed", {.title = QStringLiteral("  abc  "), .content = QStringLiteral("ok"), .metadata = limits},
         std::nullopt},
        {"title too long", {.title = QStringLiteral("abcd"), .content = QStringLiteral("ok"), .metadata = limits},
         InspirationWriteRefusal{Kind::titleTooLong, 3}},
        {"too many tags", {.content = QStringLiteral("ok"), .tagCount = 3, .metadata = limits},
         InspirationWriteRefusal{Kind::tooManyTags, 2}},
    };
    for (const auto& c : cases) {
        // Compares the optionals whole, so a right kind with a wrong limit fails too.
        EXPECT_EQ(inspirationWriteRefusal(c.write), c.refusal) << c.name;
    }
}

// Reading is lenient, since a draft that failed to load would be out of the user's reach: fields
// of an unexpected type are passed over instead of raising an error.
TEST(InspirationDraft, ReadsTheStoredFieldsAndTheSyncState) {
    // The number 7 among the tag ids is skipped while "a" and "b" stay in order, and a plain
    // string in place of the list gives no tags. A null serverId reads like a missing one. A
    // missing or unknown syncState falls back to draft.
    const struct {
        const char* name;
        Json stored;
        std::optional<QString> serverId;
        QStringList tagIds;
        InspirationDraft::SyncState state;
    } cases[] = {
        {"new idea", {{"localId", "d1"}, {"content", "x"}}, std::nullopt, {}, InspirationDraft::SyncState::draft},
        {"edit of a record, queued",
         {{"localId", "d2"}, {"serverId", "r9"}, {"tagIds", {"a", 7, "b"}}, {"syncState", "queued"}},
         QStringLiteral("r9"), {QStringLiteral("a"), QStringLiteral("b")}, InspirationDraft::SyncState::queued},
        {"refused", {{"localId", "d3"}, {"serverId", nullptr}, {"syncState", "review"}}, std::nullopt, {},
         InspirationDraft::SyncState::review},
        {"unknown state", {{"localId", "d4"}, {"syncState", "later"}, {"tagIds", "a"}}, std::nullopt, {},
         InspirationDraft::SyncState::draft},
    };
    for (const auto& c : cases) {
        const InspirationDraft draft = InspirationDraft::fromJson(c.stored);
        EXPECT_EQ(draft.serverId, c.serverId) << c.name;
        EXPECT_EQ(draft.tagIds, c.tagIds) << c.name;
        EXPECT_EQ(draft.syncState, c.state) << c.name;
    }
}

}  // namespace
}  // namespace verdane
