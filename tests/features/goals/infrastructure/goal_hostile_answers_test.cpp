// The goals read against answers made to hurt: each ends in a clear failure,
// and the memory the read takes stays bounded whatever the answer's size or
// shape (measured as the peak resident size of a child process).
#include "features/goals/domain/entities/goal_service_exception.h"
#include "tests/features/goals/goal_service_fixture.h"
#include "tests/support/peak_memory_child.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The most the read may add to the peak: the API's answer bound (16 MiB) with room for the rest of the chain.
constexpr qint64 kPeakBound = 64 * kMiB;

QByteArray envelopeAround(const QByteArray& data) {
    return R"({"code":200,"message":"ok","data":)" + data + "}";
}

QByteArray pageOf(const QByteArray& items) {
    return envelopeAround(R"({"items":)" + items + R"(,"currentPage":1,"totalPages":1,"totalItems":1})");
}

// 50 MB of a list of zeros: far past the bound, and a gzip of about 50 KB.
QByteArray fiftyMegabytePage() {
    QByteArray zeros;
    zeros.reserve(50'000'002);
    zeros.append('[');
    for (int i = 0; i < 24'999'999; ++i) {
        zeros.append("0,", 2);
    }
    zeros.append("0]");
    return pageOf(zeros);
}

QByteArray goalPage(const std::function<void(Json&)>& change) {
    const Json goal = GoalServiceTest::goalJson("g1", "Run", change);
    return pageOf(QByteArray::fromStdString("[" + goal.dump() + "]"));
}

struct HostileAnswer {
    const char* name;
    std::function<Script()> script;
    // The beginning of the failure's text form.
    const char* failure;
    // The diagnostic code the request was recorded with.
    const char* code;
};

void PrintTo(const HostileAnswer& answer, std::ostream* out) { *out << answer.name; }

const QString kPagePath = QStringLiteral("/api/goals/all?page=1&pageSize=20");

Script answering(QByteArray body, bool gzip = false) {
    return Script{.path = kPagePath, .body = std::move(body), .contentType = "application/json", .gzip = gzip};
}

// The goals read's own text for an answer the transport could not take.
const char* const kUnreadable = "Exception: 数据解析失败: Exception: 网络连接失败";
const char* const kWrongShape = "Exception: 数据解析失败: TypeError: type '";

const HostileAnswer kHostileAnswers[] = {
    {"FiftyMegabytes", [] { return answering(fiftyMegabytePage()); }, kUnreadable, "NET_RESPONSE_INVALID"},
    {"GzipBomb", [] { return answering(fiftyMegabytePage(), true); }, kUnreadable, "NET_RESPONSE_INVALID"},
    {"NestedHundredThousandDeep",
     [] { return answering(envelopeAround(QByteArray(100'000, '[') + QByteArray(100'000, ']'))); }, kUnreadable,
     "NET_RESPONSE_INVALID"},
    {"InvalidUtf8", [] { return answering(goalPage([](Json&) {}).replace("Run", "R\xff\xfen")); }, kUnreadable,
     "NET_RESPONSE_INVALID"},
    {"NumberBeyondDouble", [] { return answering(goalPage([](Json&) {}).replace("1700000000000", "1e400")); },
     kUnreadable, "NET_RESPONSE_INVALID"},
    {"IntegerBeyondSixtyFourBits",
     [] { return answering(goalPage([](Json&) {}).replace("1700000000000", "18446744073709551616")); },
     "Exception: 数据解析失败: Invalid argument(s): Value out of range", "OK"},
    {"SeedIdBeyondThirtyTwoBits",
     [] { return answering(goalPage([](Json& goal) { goal["seedIds"] = Json::array({4294967297LL}); })); },
     "Exception: 数据解析失败: FormatException: 编号超出范围: 4294967297", "OK"},
    {"MegabyteStringWhereThePageBelongs",
     [] { return answering(envelopeAround('"' + QByteArray(kMiB, 'x') + '"')); }, kWrongShape, "OK"},
    {"TitleOfTheWrongType", [] { return answering(goalPage([](Json& goal) { goal["title"] = 42; })); },
     kWrongShape, "OK"},
    {"ListOfTheWrongType", [] { return answering(pageOf(R"({"g1":{}})")); }, kWrongShape, "OK"},
};

class GoalHostileAnswerTest : public GoalServiceTest, public ::testing::WithParamInterface<HostileAnswer> {};

TEST_P(GoalHostileAnswerTest, EndsInAClearFailureWithBoundedMemory) {
    const HostileAnswer& answer = GetParam();
    if (inPeakChild()) {
        service().script(answer.script());
        const std::shared_ptr<GoalApiService> goals = goalApi();
        reportPeak([&]() -> std::string {
            try {
                const GoalsPageResponse page = await(goals->getAllGoals(1));
                return "read " + std::to_string(page.goals.size()) + " goals";
            } catch (const TextFormError& error) {
                const QList<NetworkDiagnostic> events = diagnostics_->events();
                return error.toString().left(300).toStdString() + " | " +
                       (events.isEmpty() ? "no event" : events.first().code.toStdString());
            }
        });
        return;
    }
    const PeakReport report = runPeakChild();
    ASSERT_TRUE(report.reported) << "the child ended before the read did";
    const std::size_t bar = report.outcome.rfind(" | ");
    ASSERT_NE(bar, std::string::npos) << report.outcome;
    EXPECT_EQ(report.outcome.substr(0, std::string(answer.failure).size()), answer.failure) << report.outcome;
    EXPECT_EQ(report.outcome.substr(bar + 3), answer.code) << report.outcome;
    EXPECT_LT(report.growthBytes, kPeakBound) << report.growthBytes / kMiB << " MiB for " << answer.name;
}

INSTANTIATE_TEST_SUITE_P(Answers, GoalHostileAnswerTest, ::testing::ValuesIn(kHostileAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace verdane::test
