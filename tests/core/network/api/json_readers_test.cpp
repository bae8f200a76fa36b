// The shape checks of returned data and the epoch-millisecond readers.
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/api/user_api.h"

#include <gtest/gtest.h>

#include <limits>

namespace verdane {
namespace {

TEST(UserApiShapes, ObjectsAndListsOfObjects) {
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // argument at the comma inside the braces.
    EXPECT_EQ(objectJson(Json{{"a", 1}}), (Json{{"a", 1}}));
    const std::vector<Json> list = objectList(Json::array({Json{{"a", 1}}, Json::object()}));
    // This is an ASSERT because list[0] is read next, which must not happen on an empty list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Json{{"a", 1}}));

    struct Bad {
        const char* name;
        std::function<void()> call;
        const char* message;
        // The operation tells which check refused the data: a container that is no list gives
        // apiList, while a wrong element inside a list gives apiObject, as for a single object.
        DataOperation operation;
    };
    const std::vector<Bad> bad = {
        {"object of array", [] { objectJson(Json::array()); }, "缺少对象数据", DataOperation::apiObject},
        {"object of null", [] { objectJson(Json()); }, "缺少对象数据", DataOperation::apiObject},
        {"list with a number",
         [] {
             // The first element is fine and the second is not; one wrong element refuses the
             // whole list instead of being skipped.
             objectList(Json::array({Json::object(), 3}));
         },
         "缺少对象数据", DataOperation::apiObject},
        {"list of object", [] { objectList(Json::object()); }, "缺少列表数据", DataOperation::apiList},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "accepted";
        } catch (const DataFormatException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.operation(), c.operation);
        }
    }
}

TEST(UserApiTimestamps, ReadsCountsAndDates) {
    const qint64 ms = 1'765'770'000'123;
    // Without a zone this is local time, and so are the ISO texts below, so the comparison holds
    // in whatever zone the test runs.
    const QDateTime iso(QDate(2026, 1, 2), QTime(3, 4, 5));
    struct Case {
        const char* name;
        Json value;
        QDateTime expected;
    };
    // Fractions are cut toward zero, not rounded down: -1500.7 becomes -1500, where a floor would
    // give -1501, and 0.9 of a millisecond does not move the count up. A text may hold a count
    // with blanks around it or a date written with "T" or a blank.
    const std::vector<Case> cases = {
        {"integer", ms, QDateTime::fromMSecsSinceEpoch(ms)},
        {"fraction truncated", static_cast<double>(ms) + 0.9, QDateTime::fromMSecsSinceEpoch(ms)},
        {"negative fraction truncated", -1500.7, QDateTime::fromMSecsSinceEpoch(-1500)},
        {"text with blanks", "  1765770000123 ", QDateTime::fromMSecsSinceEpoch(ms)},
        {"iso with T", "2026-01-02T03:04:05", iso},
        {"iso with blank", "2026-01-02 03:04:05", iso},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dateTimeFromEpochMillis(c.value).toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch());
    }
    EXPECT_EQ(dateTimeToEpochMillis(dateTimeFromEpochMillis(ms)), ms);
    EXPECT_EQ(nullableDateTimeFromEpochMillis(Json()), std::nullopt);
    EXPECT_EQ(nullableDateTimeToEpochMillis(std::nullopt), std::nullopt);

    // A boolean is not taken as 1 or 0, and infinity and NaN are numbers that have no integer
    // count, so a check for "is a number" is not enough before converting.
    for (const Json& unreadable : {Json(true), Json("someday"), Json(std::numeric_limits<double>::infinity()),
                                   Json(std::numeric_limits<double>::quiet_NaN()), Json::object()}) {
        SCOPED_TRACE(unreadable.dump());
        try {
            dateTimeFromEpochMillis(unreadable);
            ADD_FAILURE() << "accepted";
        } catch (const DataFormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("无法读取记录日期"));
            EXPECT_EQ(e.operation(), DataOperation::readTimestamp);
        }
    }
    // The bound is 8,640,000,000,000,000 ms, which is 100,000,000 days of 86,400,000 ms, and it is
    // still accepted itself. One more is a readable number out of range, so it raises
    // ArgumentError instead of DataFormatException.
    EXPECT_THROW(dateTimeFromEpochMillis(Json(8'640'000'000'000'001LL)), ArgumentError);
    EXPECT_NO_THROW(dateTimeFromEpochMillis(Json(8'640'000'000'000'000LL)));
}

}  // namespace
}  // namespace verdane
