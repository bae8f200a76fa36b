// The course-service list items over the service's answers: what a full and a
// minimal item read as, and that an item that is not an object is refused.
#include "core/error/data_format_exception.h"
#include "features/course_services/domain/course_service_entities.h"
#include "features/course_services/domain/course_summary.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Flattens each parsed item into one string joined by "|", so a single comparison covers every
// getter the reader calls, including what it gives for absent fields. The first test runs three
// such readers over one table and writes "refused" when parsing throws. The others check the
// figures inside a summary's statistics and the conversion of a whole list. A missing creation
// time prints as "none", which keeps it apart from an empty text.
QString readLedgerEntry(const Json& value) {
    const ServicePointsEntry entry = ServicePointsEntry::fromJson(value);
    const std::optional<qint64> created = entry.createdAt();
    return QStringList{entry.id(), entry.award() ? QStringLiteral("award") : QStringLiteral("deduction"), entry.deltaText(),
                       entry.sourceType(), entry.reason(), created ? QString::number(*created) : QStringLiteral("none")}
        .join(u'|');
}

// All three fields fall back to empty text, so an empty object reads as "||".
QString readFeedbackCase(const Json& value) {
    const AiFeedbackCase item = AiFeedbackCase::fromJson(value);
    return QStringList{item.id(), item.complaint(), item.status()}.join(u'|');
}

// Optional fields print "none" when absent, while id and content print as empty text. The
// publication time has three outcomes: a number, "none" when the field is there but is no number,
// and "unpublished" when it is missing. The last column shows whether the summary belongs to
// course 12 and term 31.
QString readSummary(const Json& value) {
    const CourseSummary summary = CourseSummary::fromJson(value);
    const auto text = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("none")); };
    const auto time = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("none"); };
    return QStringList{summary.id(), text(summary.title()), summary.content(), text(summary.courseName()),
                       text(summary.stageName()), text(summary.termName()), text(summary.sourceType()),
                       text(summary.sourceName()), summary.coversEntireTerm() ? QStringLiteral("entire") : QStringLiteral("-"),
                       time(summary.startAt()), time(summary.endAt()),
                       summary.hasPublishedAt() ? time(summary.publishedAt()) : QStringLiteral("unpublished"),
                       summary.recordCountText(), summary.aiAssisted() ? QStringLiteral("ai") : QStringLiteral("-"),
                       summary.belongsTo(12, 31) ? QStringLiteral("12/31") : QStringLiteral("-")}
        .join(u'|');
}

TEST(CourseServiceEntities, ReadFullAndMinimalItemsAndRefuseMalformedOnes) {
    const QString refused = QStringLiteral("refused");
    struct Case {
        const char* name;
        std::function<QString(const Json&)> read;
        Json item;
        QString expected;
    };
    // The sign decides between award and deduction, and zero or a missing delta counts as an
    // award: 0 gives "+0", nothing gives "+". Times must be numbers, so "1700" reads as none, and
    // a fraction is cut off, so 2000.9 becomes 2000. Term 31.0 still matches 31, but course "12"
    // as text does not match 12. A missing aiAssisted reads as true, and a recordCount given as
    // text reads as 0.
    const Case cases[] = {
        {"ledger award", readLedgerEntry,
         Json{{"entryId", "e1"}, {"delta", 17.5}, {"sourceType", "TEAM_SUMMARY"}, {"reason", "总结"}, {"createdAt", 1700},
              {"extra", true}},
         "e1|award|+17.5|TEAM_SUMMARY|总结|1700"},
        {"ledger deduction", readLedgerEntry, Json{{"entryId", "e2"}, {"delta", -5}}, "e2|deduction|-5|||none"},
        {"ledger minimal", readLedgerEntry, Json::object(), "|award|+|||none"},
        {"ledger time as text", readLedgerEntry, Json{{"entryId", "e3"}, {"delta", 0}, {"createdAt", "1700"}},
         "e3|award|+0|||none"},
        {"ledger list", readLedgerEntry, Json::array({Json{{"entryId", "e1"}}}), refused},
        {"ledger text", readLedgerEntry, Json("e1"), refused},
        {"case full", readFeedbackCase, Json{{"caseId", "c1"}, {"complaint", "答错了"}, {"status", "OPEN"}},
         "c1|答错了|OPEN"},
        {"case minimal", readFeedbackCase, Json::object(), "||"},
        {"case null", readFeedbackCase, Json(), refused},
        {"summary full", readSummary,
         Json{{"summaryId", "cs-1"}, {"title", "春季"}, {"content", "# 报告"}, {"courseName", "正念入门"},
              {"stageName", "第一阶"}, {"termName", "2026 春季"}, {"sourceType", "TERM"}, {"sourceName", "期"},
              {"rangeMode", "ENTIRE_TERM"}, {"startAt", 1000}, {"endAt", 2000.9}, {"publishedAt", 3000},
              {"recordCount", 2.5}, {"aiAssisted", false}, {"courseId", 12}, {"termId", 31.0}},
         "cs-1|春季|# 报告|正念入门|第一阶|2026 春季|TERM|期|entire|1000|2000|3000|2.5|-|12/31"},
        {"summary minimal", readSummary, Json::object(),
         "|none||none|none|none|none|none|-|none|none|unpublished|0|ai|-"},
        {"summary, times and ids as texts", readSummary,
         Json{{"summaryId", 7}, {"publishedAt", "3000"}, {"recordCount", "2"}, {"courseId", "12"}, {"termId", 31}},
         "|none||none|none|none|none|none|-|none|none|none|0|ai|-"},
        {"summary list", readSummary, Json::array(), refused},
    };
    for (const Case& c : cases) {
        QString read;
        try {
            // Only DataFormatException counts as a refusal; another exception type would end the
            // test as a failure.
            read = c.read(c.item);
        } catch (const DataFormatException& e) {
            // The operation is checked as well, so a refusal for some other reason than a
            // malformed API object does not pass.
            EXPECT_EQ(e.operation(), DataOperation::apiObject) << c.name;
            read = refused;
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

// Each metric prints as translation key, label, label as written, and value. Label and written
// label are separate columns because they differ when the service sends something other than text.
TEST(CourseServiceEntities, SummaryMetricsReadTheirLabelsAndFigures) {
    const auto shown = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("none")); };
    struct Case {
        const char* name;
        Json statistics;
        QStringList expected;
    };
    // A known key such as checkinDays gets the translation key termMetric_checkinDays, while own
    // gets none and relies on its label. The number 5 as a label survives only in the written
    // form, and null gives neither. A missing value shows as a dash. The number 3 and the text "x"
    // are dropped, but an empty object stays as a metric without content.
    const Case cases[] = {
        {"known and written labels",
         Json{{"metrics", Json::array({Json{{"key", "checkinDays"}, {"value", 12}, {"label", "天"}},
                                       Json{{"key", "own"}, {"label", "自定"}, {"value", "3 次"}}})}},
         {"termMetric_checkinDays|天|天|12", "none|自定|自定|3 次"}},
        {"labels of another type", Json{{"metrics", Json::array({Json{{"label", 5}}, Json{{"label", nullptr}, {"value", 2.5}}})}},
         {"none|none|5|—", "none|none|none|2.5"}},
        {"items that are not objects are left out", Json{{"metrics", Json::array({3, "x", Json::object()})}},
         {"none|none|none|—"}},
        {"no list", Json{{"metrics", "none"}}, {}},
    };
    for (const Case& c : cases) {
        QStringList read;
        for (const CourseSummaryMetric& metric : CourseSummary::fromJson(Json{{"statistics", c.statistics}}).metrics()) {
            read << QStringList{shown(metric.labelKey), shown(metric.label), shown(metric.labelWritten), metric.value}.join(u'|');
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
    // A summary without any statistics gives an empty list and does not throw.
    EXPECT_TRUE(CourseSummary::fromJson(Json::object()).metrics().empty());
}

TEST(CourseServiceEntities, APageOfItemsKeepsItsOrderAndWhatTheClientDoesNotRead) {
    // The ids are deliberately out of alphabetical order, so sorting would show up as a failure.
    const QList<Json> items{Json{{"caseId", "b"}, {"note", 1}}, Json{{"caseId", "a"}}};
    const QList<AiFeedbackCase> cases = courseServiceEntities<AiFeedbackCase>(items);
    ASSERT_EQ(cases.size(), 2);
    EXPECT_EQ(cases[0].id(), QStringLiteral("b"));
    EXPECT_EQ(cases[1].id(), QStringLiteral("a"));
    // The entity keeps the whole source object, including note, which no getter used here reads.
    EXPECT_EQ(cases[0].json(), items[0]);
    // One bad item fails the entire list: the first entry is valid, but the number 3 after it
    // makes the conversion throw instead of being skipped.
    EXPECT_THROW(courseServiceEntities<ServicePointsEntry>({Json{{"entryId", "e"}}, Json(3)}), DataFormatException);
}

}  // namespace
}  // namespace verdane
