// The queued commitment body its editor reads and changes: what it reads from
// a full, a bare and a mistyped body, that an edit writes only the content,
// the deadline and the action link, and that anything but an object is refused.
#include "features/offline_records/domain/pending_commitment.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Each case is read, written back and edited with the same text and deadline, so the expected
// bodies differ only by what they started with and by the independent flag.
TEST(PendingCommitmentTest, ABodyReadsAndEditsOnlyWhatTheEditorChanges) {
    struct Case {
        const char* name;
        Json body;
        QString content;
        std::optional<qint64> deadlineAt;
        // True for any actionId that is present and not null, even one of the wrong type such as
        // 9.
        bool hasAction;
        // Passed to edited. True sets actionId to null; false leaves the link as it was, so a
        // missing key stays missing and a mistyped value is kept.
        bool independent;
        Json edited;
    };
    // Mistyped values read as absent instead of throwing: the number 5 gives empty content, and a
    // deadline ending in .5 is no whole number and gives none. Keys the editor does not know, such
    // as extra, survive the edit.
    const std::vector<Case> cases{
        {"full",
         Json{{"id", "c-1"}, {"content", "Read daily"}, {"deadlineAt", 1700000000000}, {"actionId", "a-1"},
              {"createdAt", 1690000000000}, {"extra", {{"kept", true}}}},
         QStringLiteral("Read daily"), 1700000000000, true, true,
         Json{{"id", "c-1"}, {"content", "Walk"}, {"deadlineAt", 1800000000000}, {"actionId", nullptr},
              {"createdAt", 1690000000000}, {"extra", {{"kept", true}}}}},
        {"minimal", Json::object(), QString(), std::nullopt, false, false,
         Json{{"content", "Walk"}, {"deadlineAt", 1800000000000}}},
        {"mistyped, still linked",
         Json{{"content", 5}, {"deadlineAt", 1700000000000.5}, {"actionId", 9}}, QString(), std::nullopt, true, false,
         Json{{"content", "Walk"}, {"deadlineAt", 1800000000000}, {"actionId", 9}}},
        {"a null action", Json{{"actionId", nullptr}}, QString(), std::nullopt, false, false,
         Json{{"actionId", nullptr}, {"content", "Walk"}, {"deadlineAt", 1800000000000}}},
    };
    for (const Case& c : cases) {
        const PendingCommitment body = PendingCommitment::fromJson(c.body);
        EXPECT_EQ(body.content(), c.content) << c.name;
        EXPECT_EQ(body.deadlineAt(), c.deadlineAt) << c.name;
        EXPECT_EQ(body.hasAction(), c.hasAction) << c.name;
        // Comparing the dumped text shows that reading does not repair or drop a mistyped value.
        EXPECT_EQ(json::dump(body.toJson()), json::dump(c.body)) << c.name << ": written back unchanged";
        const PendingCommitment edited = body.edited(QStringLiteral("Walk"), 1800000000000, c.independent);
        EXPECT_EQ(json::dump(edited.toJson()), json::dump(c.edited)) << c.name;
    }
}

TEST(PendingCommitmentTest, AnythingButAnObjectIsRefused) {
    // The list covers null, an array, a string and a number. The array holds an object, which must
    // not be unwrapped and accepted.
    for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
        EXPECT_THROW(PendingCommitment::fromJson(malformed), DataFormatException) << malformed.dump();
    }
}

}  // namespace
}  // namespace verdane
