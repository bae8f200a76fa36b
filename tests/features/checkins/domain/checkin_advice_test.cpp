// An advice round over the service's answer: what it reads from a full and a
// minimal answer, members of other kinds read as empty, a malformed one is
// refused with the format error and unknown members travel with the value.
#include "core/error/data_format_exception.h"
#include "features/checkins/domain/checkin_advice.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Each advice value is flattened into one line joined by bars, so a table row can compare
// everything read from an answer at once. An absent optional shows as "none" and a false flag as
// "-". The first test runs the table through this helper, and the second compares values directly
// for the kept JSON and for being the same round.
QString readAdvice(const Json& value) {
    const CheckinAdvice advice = CheckinAdvice::fromJson(value);
    return QStringList{advice.status(), advice.finished() ? QStringLiteral("finished") : QStringLiteral("-"),
                       QString::number(advice.revisionNo()), advice.content().value_or(QStringLiteral("none")),
                       advice.hasResult() ? QStringLiteral("result") : QStringLiteral("-"), advice.chargedAmount(),
                       advice.errorMessage().value_or(QStringLiteral("none"))}
        .join(u'|');
}

TEST(CheckinAdvice, ReadsFullAndMinimalAnswersAndRefusesMalformedOnes) {
    // Built with the same function as the text in the catch below, so a refusal is compared by its
    // operation and not by a fixed wording.
    const QString refused = QStringLiteral("refused: ") + dataOperationName(DataOperation::apiObject);
    struct Case {
        const char* name;
        Json answer;
        QString expected;
    };
    // A missing revision reads as -1 and a missing charge as "0.00". The number 1.5 counts as
    // missing too, since the charge is read only as text. Blank content is kept as it came but
    // gives no result, although the round is finished.
    const Case cases[] = {
        {"succeeded", Json{{"adviceId", "a1"}, {"status", "SUCCEEDED"}, {"revisionNo", 2}, {"content", "多写细节"},
                           {"chargedAmount", "1.50"}, {"model", "m"}},
         "SUCCEEDED|finished|2|多写细节|result|1.50|none"},
        {"failed", Json{{"status", "FAILED"}, {"revisionNo", 1}, {"errorMessage", "余额不足"}},
         "FAILED|finished|1|none|-|0.00|余额不足"},
        {"succeeded with blank content", Json{{"status", "SUCCEEDED"}, {"content", "  \n"}}, "SUCCEEDED|finished|-1|  \n|-|0.00|none"},
        {"running", Json{{"status", "RUNNING"}, {"revisionNo", 3}}, "RUNNING|-|3|none|-|0.00|none"},
        {"minimal", Json::object(), "|-|-1|none|-|0.00|none"},
        {"members of other kinds", Json{{"status", 4}, {"revisionNo", "2"}, {"content", 1}, {"chargedAmount", 1.5},
                                        {"errorMessage", Json::object()}},
         "|-|-1|none|-|0.00|none"},
        {"a list", Json::array({Json{{"status", "FAILED"}}}), refused},
        {"a text", Json("SUCCEEDED"), refused},
        {"null", Json(), refused},
    };
    for (const Case& c : cases) {
        QString shown;
        try {
            shown = readAdvice(c.answer);
        } catch (const DataFormatException& error) {
            shown = QStringLiteral("refused: ") + dataOperationName(error.operation());
        }
        EXPECT_EQ(shown, c.expected) << c.name;
    }
}

TEST(CheckinAdvice, KeepsTheAnswerAndKnowsTheSameRound) {
    const Json answer{{"adviceId", 9}, {"status", "PENDING"}, {"queuedAt", 1700}};
    const CheckinAdvice pending = CheckinAdvice::fromJson(answer);
    EXPECT_EQ(pending.json(), answer);
    // Only the id decides, and its kind counts: 9 matches 9 despite another status, but not the
    // text "9". Two rounds without an id count as the same.
    EXPECT_TRUE(pending.sameAdvice(CheckinAdvice::fromJson(Json{{"adviceId", 9}, {"status", "SUCCEEDED"}})));
    EXPECT_FALSE(pending.sameAdvice(CheckinAdvice::fromJson(Json{{"adviceId", "9"}})));
    EXPECT_TRUE(CheckinAdvice::fromJson(Json::object()).sameAdvice(CheckinAdvice::fromJson(Json{{"status", "FAILED"}})));
}

}  // namespace
}  // namespace verdane
