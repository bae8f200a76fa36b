// The team summary editor's device draft and pending send: what full, minimal
// and malformed stored values read as, and the stored form of a draft.
#include "features/course_services/domain/team_summary_draft.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// A stored JSON null prints as "null" and an absent member as "none", so the expected strings can
// tell them apart.
QString storedOrNone(const std::optional<Json>& value) {
    return value ? QString::fromStdString(value->dump()) : QStringLiteral("none");
}

TEST(TeamSummaryDraft, ReadFullMinimalAndMalformedDrafts) {
    // This definition and version 0 form the current base that each stored draft is compared with
    // below.
    const TeamSummaryDefinition definition = TeamSummaryDefinition::fromJson(Json{{"summaryId", 7}});
    struct Case {
        const char* name;
        Json stored;
        QString expected;
    };
    // The expected text has six parts: answers or an empty object, answers if usable, the raw
    // definition, its summaryId, the base comparison and the previous draft's answers. The full
    // row holds the right definition but version 1 against 0, hence "other base". With answers
    // stored as the text "x", the first part still shows it while the second reads "none".
    const Case cases[] = {
        {"full",
         Json{{"answers", {{"work", "x"}}}, {"definition", {{"summaryId", 7}}}, {"version", 1},
              {"previousDraft", {{"answers", {{"work", "old"}}}}}},
         R"({"work":"x"}|{"work":"x"}|{"summaryId":7}|7|other base|{"work":"old"})"},
        {"against the current base", Json{{"answers", {{"work", "x"}}}, {"definition", {{"summaryId", 7}}}, {"version", 0}},
         R"({"work":"x"}|{"work":"x"}|{"summaryId":7}|7|same base|none)"},
        {"minimal", Json::object(), "{}|none|none|none|other base|none"},
        {"members of another type",
         Json{{"answers", "x"}, {"definition", "7"}, {"version", "0"}, {"previousDraft", 3}},
         R"("x"|none|"7"|none|other base|none)"},
        {"not an object", Json::array({1}), "{}|none|none|none|other base|none"},
    };
    for (const Case& c : cases) {
        const TeamSummaryDraft draft = TeamSummaryDraft::fromJson(c.stored);
        // The typed definition can be absent although definitionJson() returns something, as with
        // the stored text "7". That is why both are shown, and why its summaryId is read only
        // after checking that the definition exists.
        const std::optional<TeamSummaryDefinition> read = draft.definition();
        const std::optional<TeamSummaryDraft> previous = draft.previousDraft();
        const QString shown =
            QStringList{QString::fromStdString(draft.answersOrEmpty().dump()), storedOrNone(draft.answers()),
                        storedOrNone(draft.definitionJson()),
                        read && read->summaryId() ? QString::number(*read->summaryId()) : QStringLiteral("none"),
                        draft.writtenAgainst(Json(0), definition) ? QStringLiteral("same base")
                                                                  : QStringLiteral("other base"),
                        previous ? storedOrNone(previous->answers()) : QStringLiteral("none")}
                .join(u'|');
        EXPECT_EQ(shown, c.expected) << c.name;
        // Writing back gives exactly what was read, even for an array or members of the wrong
        // type, so reading a damaged draft does not alter it.
        EXPECT_EQ(draft.toJson(), c.stored) << c.name;
    }
}

TEST(TeamSummaryDraft, IsStoredWithItsKeysInOrder) {
    const TeamSummaryDefinition definition = TeamSummaryDefinition::fromJson(Json{{"summaryId", 7}, {"name", "n"}});
    const TeamSummaryDraft previous = TeamSummaryDraft::fromJson(Json{{"answers", {{"work", "old"}}}});
    // The dumps are compared as text because comparing Json values could hide a changed number
    // form or spacing, and here the key order is part of the stored form. The whole definition is
    // embedded, its name included, and the earlier draft comes last.
    EXPECT_EQ(TeamSummaryDraft::written(Json{{"work", "x"}}, definition, Json(2), previous).toJson().dump(),
              R"({"answers":{"work":"x"},"definition":{"summaryId":7,"name":"n"},"version":2,)"
              R"("previousDraft":{"answers":{"work":"old"}}})");
    // The two absent arguments are treated differently: no definition is written as an empty
    // object, while no previous draft leaves its key out.
    EXPECT_EQ(TeamSummaryDraft::written(Json::object(), std::nullopt, Json(0), std::nullopt).toJson().dump(),
              R"({"answers":{},"definition":{},"version":0})");
}

TEST(TeamSummaryPending, ReadsTheAnswersOfItsBody) {
    struct Case {
        const char* name;
        Json record;
        QString answers;
    };
    // The answers are taken from inside the body and count only when both the body and the answers
    // are objects. A wrong type at either level reads the same as an absent one and does not
    // throw.
    const Case cases[] = {
        {"full", Json{{"key", "summary:7:31"}, {"body", {{"answers", {{"work", "x"}}}}}}, R"({"work":"x"})"},
        {"answers of another type", Json{{"body", {{"answers", "x"}}}}, "none"},
        {"body of another type", Json{{"body", "x"}}, "none"},
        {"minimal", Json::object(), "none"},
        {"not an object", Json("x"), "none"},
    };
    for (const Case& c : cases) {
        const TeamSummaryPending pending = TeamSummaryPending::fromJson(c.record);
        EXPECT_EQ(storedOrNone(pending.answers()), c.answers) << c.name;
        // The record survives unchanged even when it is a bare text, so reading the answers leaves
        // the stored form as it was.
        EXPECT_EQ(pending.toJson(), c.record) << c.name;
    }
}

}  // namespace
}  // namespace verdane
