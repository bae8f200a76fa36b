// The team summary values over the service's answers: what a full and a
// minimal definition, entry and submission read as, and that what is not an
// object is refused.
#include "core/error/data_format_exception.h"
#include "features/course_services/domain/team_summary_entities.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// A separate word for an absent number keeps it distinct from a real 0 in the joined text.
QString numberOrNone(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("none");
}

QString textOrNone(const std::optional<QString>& value) { return value.value_or(QStringLiteral("none")); }

// Prints "none" for an absent member and "null" for a member sent as null. The submission rows
// below depend on the difference in their answers.
QString writtenOrNone(const std::optional<Json>& value) {
    return value ? QString::fromStdString(value->dump()) : QStringLiteral("none");
}

// Name and description have no absent state and turn up as empty parts, whereas an absent form
// schema prints as null.
QString readDefinition(const Json& value) {
    const TeamSummaryDefinition definition = TeamSummaryDefinition::fromJson(value);
    return QStringList{numberOrNone(definition.summaryId()), definition.name(), definition.description(),
                       QString::fromStdString(definition.formSchema().dump())}
        .join(u'|');
}

// Shows the definition twice, as sent and as read, because a definition of the wrong type is kept
// in the first and absent from the second.
QString readAvailable(const Json& value) {
    const TeamSummaryAvailable entry = TeamSummaryAvailable::fromJson(value);
    const std::optional<TeamSummaryDefinition> definition = entry.definition();
    return QStringList{writtenOrNone(entry.definitionJson()),
                       definition ? definition->name() : QStringLiteral("no definition"),
                       numberOrNone(entry.termId()),
                       entry.termName(),
                       textOrNone(entry.submissionId()),
                       entry.canSubmit() ? QStringLiteral("open") : QStringLiteral("closed"),
                       entry.unavailableReason()}
        .join(u'|');
}

// Lists raw members beside the values derived from them: the status beside the submitted flag, and
// the definition snapshot beside the name taken out of it.
QString readSubmission(const Json& value) {
    const TeamSummarySubmission submission = TeamSummarySubmission::fromJson(value);
    return QStringList{textOrNone(submission.submissionId()),
                       numberOrNone(submission.summaryId()),
                       numberOrNone(submission.termId()),
                       submission.status(),
                       submission.submitted() ? QStringLiteral("submitted") : QStringLiteral("editable"),
                       QString::fromStdString(submission.version().dump()),
                       writtenOrNone(submission.definitionSnapshotJson()),
                       submission.definitionName(),
                       writtenOrNone(submission.answersJson()),
                       textOrNone(submission.feedback()),
                       QString::fromStdString(submission.servicePoints().dump())}
        .join(u'|');
}

TEST(TeamSummaryEntities, ReadFullAndMinimalValuesAndRefuseMalformedOnes) {
    const QString refused = QStringLiteral("refused");
    struct Case {
        const char* name;
        // One function type for the three readers lets definitions, entries and submissions share
        // a table and a single refusal check.
        std::function<QString(const Json&)> read;
        Json value;
        QString expected;
    };
    // Wrong members are tolerated, a wrong outer type is not. A summaryId of 7.9 is cut to 7 and a
    // termId of 31.0 reads as 31, but the text "31" is no number. The text "true" leaves an entry
    // closed, and a version sent as "3" falls back to 0. SUBMITTED and REVIEWED both count as
    // submitted, while an absent status stays editable.
    const Case cases[] = {
        {"definition full", readDefinition,
         Json{{"summaryId", 7}, {"name", "志愿"}, {"description", "本期"}, {"formSchema", {{"version", 1}}}, {"extra", 1}},
         R"(7|志愿|本期|{"version":1})"},
        {"definition with a fraction and texts of another type", readDefinition,
         Json{{"summaryId", 7.9}, {"name", 3}, {"description", nullptr}}, "7|||null"},
        {"definition minimal", readDefinition, Json::object(), "none|||null"},
        {"definition text", readDefinition, Json("7"), refused},
        {"entry full", readAvailable,
         Json{{"definition", {{"name", "志愿"}}}, {"termId", 31}, {"termName", "春季"}, {"submissionId", "ts-1"},
              {"canSubmit", true}, {"unavailableReason", "TERM_ENDED"}},
         R"({"name":"志愿"}|志愿|31|春季|ts-1|open|TERM_ENDED)"},
        {"entry whose definition is not an object", readAvailable,
         Json{{"definition", "7"}, {"termId", "31"}, {"submissionId", 5}, {"canSubmit", "true"}},
         R"("7"|no definition|none||none|closed|)"},
        {"entry minimal", readAvailable, Json::object(), "none|no definition|none||none|closed|"},
        {"entry list", readAvailable, Json::array({Json::object()}), refused},
        {"submission full", readSubmission,
         Json{{"submissionId", "ts-1"}, {"summaryId", 7}, {"termId", 31.0}, {"status", "REVIEWED"}, {"version", 3},
              {"definitionSnapshot", {{"name", "志愿"}}}, {"answers", {{"work", "x"}}}, {"feedback", "好"},
              {"servicePoints", 2.5}},
         R"(ts-1|7|31|REVIEWED|submitted|3|{"name":"志愿"}|志愿|{"work":"x"}|好|2.5)"},
        {"submission submitted, version as text", readSubmission,
         Json{{"status", "SUBMITTED"}, {"version", "3"}, {"definitionSnapshot", "x"}, {"answers", nullptr},
              {"feedback", 1}},
         "none|none|none|SUBMITTED|submitted|0|\"x\"||null|none|null"},
        {"submission minimal", readSubmission, Json::object(), "none|none|none||editable|0|none||none|none|null"},
        {"submission null", readSubmission, Json(), refused},
    };
    for (const Case& c : cases) {
        QString read;
        // Only the format exception is turned into "refused". Another exception type would leave
        // the test body and fail it.
        try {
            read = c.read(c.value);
        } catch (const DataFormatException& e) {
            // The operation is checked as well, so a refusal raised for some other kind of data
            // does not pass as the expected one.
            EXPECT_EQ(e.operation(), DataOperation::apiObject) << c.name;
            read = refused;
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(TeamSummaryEntities, KeepTheObjectTheServiceSent) {
    // The note and unknown members have no reader in this test; they must still come back, at the
    // top level and inside the definition.
    const Json entry{{"definition", {{"summaryId", 7}, {"note", "kept"}}}, {"termId", 31}, {"unknown", {1, 2}}};
    // Comparing dumps makes member order and number form count, which a comparison of values could
    // let through.
    EXPECT_EQ(TeamSummaryAvailable::fromJson(entry).json().dump(), entry.dump());
    EXPECT_EQ(TeamSummaryAvailable::fromJson(entry).definition()->json().dump(), entry["definition"].dump());
    const Json submission{{"version", 2.0}, {"submissionId", "ts"}, {"z", true}};
    EXPECT_EQ(TeamSummarySubmission::fromJson(submission).json().dump(), submission.dump());
    // The version keeps the form it arrived in. Turning 2.0 into an integer would print "2",
    // although both are equal as numbers.
    EXPECT_EQ(TeamSummarySubmission::fromJson(submission).version().dump(), "2.0");
}

}  // namespace
}  // namespace verdane
