// The course-service list items over the service's answers: what a full and a
// minimal item read as, and that an item that is not an object is refused.
#include "core/error/data_format_exception.h"
#include "features/course_services/domain/course_service_entities.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

QString readLedgerEntry(const Json& value) {
    const ServicePointsEntry entry = ServicePointsEntry::fromJson(value);
    const std::optional<qint64> created = entry.createdAt();
    return QStringList{entry.id(), entry.award() ? QStringLiteral("award") : QStringLiteral("deduction"), entry.deltaText(),
                       entry.sourceType(), entry.reason(), created ? QString::number(*created) : QStringLiteral("none")}
        .join(u'|');
}

QString readFeedbackCase(const Json& value) {
    const AiFeedbackCase item = AiFeedbackCase::fromJson(value);
    return QStringList{item.id(), item.complaint(), item.status()}.join(u'|');
}

TEST(CourseServiceEntities, ReadFullAndMinimalItemsAndRefuseMalformedOnes) {
    const QString refused = QStringLiteral("refused");
    struct Case {
        const char* name;
        std::function<QString(const Json&)> read;
        Json item;
        QString expected;
    };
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
    };
    for (const Case& c : cases) {
        QString read;
        try {
            read = c.read(c.item);
        } catch (const DataFormatException& e) {
            EXPECT_EQ(e.operation(), DataOperation::apiObject) << c.name;
            read = refused;
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(CourseServiceEntities, APageOfItemsKeepsItsOrderAndWhatTheClientDoesNotRead) {
    const QList<Json> items{Json{{"caseId", "b"}, {"note", 1}}, Json{{"caseId", "a"}}};
    const QList<AiFeedbackCase> cases = courseServiceEntities<AiFeedbackCase>(items);
    ASSERT_EQ(cases.size(), 2);
    EXPECT_EQ(cases[0].id(), QStringLiteral("b"));
    EXPECT_EQ(cases[1].id(), QStringLiteral("a"));
    EXPECT_EQ(cases[0].json(), items[0]);
    EXPECT_THROW(courseServiceEntities<ServicePointsEntry>({Json{{"entryId", "e"}}, Json(3)}), DataFormatException);
}

}  // namespace
}  // namespace verdane
