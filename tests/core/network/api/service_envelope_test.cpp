// The one reader of the service's envelope: the typed record over a table of
// body shapes, the parts read one by one, and failures under a prefix.
#include "core/error/app_exceptions.h"
#include "core/network/api/service_envelope.h"

#include <gtest/gtest.h>

#include <optional>

namespace verdane {
namespace {

// A row describes either a record or a failure: code, message and data are compared only while
// failure is null, so a row that expects an error leaves them empty.
struct EnvelopeCase {
    const char* name;
    const char* body;
    // The typed read: its code, message and data, or the text form of its failure.
    std::optional<qint64> code;
    const char* message;
    const char* data;
    const char* failure;
};

TEST(ServiceEnvelopeTest, TheTypedRecordTakesAnIntegerCodeAndATextMessageOnly) {
    // Reading checks the shape and not the outcome: codes 409 and 500 are read like 200, and
    // missing data becomes null. The code must be a JSON integer, so 200.0 is refused although it
    // equals 200, and a missing field is reported as type Null.
    const EnvelopeCase cases[] = {
        {"success", R"({"code":200,"message":"ok","data":{"id":"a"}})", 200, "ok", R"({"id":"a"})", nullptr},
        {"refusal without data", R"({"code":409,"message":"busy"})", 409, "busy", "null", nullptr},
        {"extra fields", R"({"code":500,"message":"","data":[1],"errorCode":"X"})", 500, "", "[1]", nullptr},
        {"array body", "[200]", std::nullopt, nullptr, nullptr, "FormatException: Invalid API response format"},
        {"text body", R"("ok")", std::nullopt, nullptr, nullptr, "FormatException: Invalid API response format"},
        {"code as text", R"({"code":"200","message":"ok"})", std::nullopt, nullptr, nullptr,
         "TypeError: type 'String' is not a subtype of type 'int' of 'code'"},
        {"code as real", R"({"code":200.0,"message":"ok"})", std::nullopt, nullptr, nullptr,
         "TypeError: type 'double' is not a subtype of type 'int' of 'code'"},
        {"no code", R"({"message":"ok"})", std::nullopt, nullptr, nullptr,
         "TypeError: type 'Null' is not a subtype of type 'int' of 'code'"},
        {"null message", R"({"code":200,"message":null})", std::nullopt, nullptr, nullptr,
         "TypeError: type 'Null' is not a subtype of type 'String' of 'message'"},
        {"number message", R"({"code":200,"message":7})", std::nullopt, nullptr, nullptr,
         "TypeError: type 'int' is not a subtype of type 'String' of 'message'"},
    };
    for (const EnvelopeCase& c : cases) {
        const Json body = Json::parse(c.body);
        if (c.failure) {
            try {
                ServiceEnvelope::read(body);
                ADD_FAILURE() << c.name << " was read";
            } catch (const std::exception& error) {
                // The text form starts with the error's type name, so this one comparison checks
                // both the kind of error and its message.
                EXPECT_EQ(errorText(error), QString::fromUtf8(c.failure)) << c.name;
            }
            continue;
        }
        const ServiceEnvelope envelope = ServiceEnvelope::read(body);
        EXPECT_EQ(envelope.code, *c.code) << c.name;
        EXPECT_EQ(envelope.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(envelope.data, Json::parse(c.data)) << c.name;
    }
}

TEST(ServiceEnvelopeTest, ThePartsAreReadFromAnyBodyAsTheyCome) {
    struct PartsCase {
        const char* body;
        bool succeeded;
        std::optional<QString> message;
        std::optional<QString> errorCode;
        const char* data;
    };
    // These readers are more lenient than the typed one. 200.0 counts as success here, but the
    // text "200" does not, nor does 201. A message or error code that is no text is given as its
    // JSON text, so 7 becomes "7", while null counts as absent. A body that is no object yields no
    // parts instead of an error.
    const PartsCase cases[] = {
        {R"({"code":200,"data":5})", true, std::nullopt, std::nullopt, "5"},
        {R"({"code":200.0,"message":"ok"})", true, QStringLiteral("ok"), std::nullopt, "null"},
        {R"({"code":"200","message":null})", false, std::nullopt, std::nullopt, "null"},
        {R"({"code":409,"message":{"a":1},"errorCode":"AUTH_SESSION_INVALID","data":{"x":1}})", false,
         QStringLiteral(R"({"a":1})"), QStringLiteral("AUTH_SESSION_INVALID"), R"({"x":1})"},
        {R"({"code":201,"errorCode":7})", false, std::nullopt, QStringLiteral("7"), "null"},
        {R"([{"code":200}])", false, std::nullopt, std::nullopt, "null"},
        {"null", false, std::nullopt, std::nullopt, "null"},
    };
    for (const PartsCase& c : cases) {
        const Json body = Json::parse(c.body);
        EXPECT_EQ(service_envelope::succeeded(body), c.succeeded) << c.body;
        EXPECT_EQ(service_envelope::message(body), c.message) << c.body;
        EXPECT_EQ(service_envelope::errorCode(body), c.errorCode) << c.body;
        EXPECT_EQ(service_envelope::data(body), Json::parse(c.data)) << c.body;
    }
}

TEST(ServiceEnvelopeTest, AFailureIsRethrownUnderTheFeaturePrefixWithItsTextForm) {
    // rethrowPrefixed gets just the prefix and works on the exception being handled, so it must be
    // called inside a catch block. The outer try then receives the new ServerException it throws.
    const auto prefixed = [](auto fail) -> QString {
        try {
            try {
                fail();
            } catch (...) {
                rethrowPrefixed<ServerException>(QStringLiteral("获取行为列表失败: "));
            }
        } catch (const ServerException& error) {
            return error.message();
        }
        return QStringLiteral("nothing thrown");
    };
    EXPECT_EQ(prefixed([] { ServiceEnvelope::read(Json::array()); }),
              QStringLiteral("获取行为列表失败: FormatException: Invalid API response format"));
    // An error that already is a ServerException is wrapped again like the others, and its text
    // form adds "AppException: " between the prefix and the message.
    EXPECT_EQ(prefixed([] { throw ServerException(QStringLiteral("暂无数据")); }),
              QStringLiteral("获取行为列表失败: AppException: 暂无数据"));
}

}  // namespace
}  // namespace verdane

namespace verdane {
namespace {

struct LongMessageCase {
    // The name becomes the end of the test's name, so it must be unique and made of letters and
    // digits, without blanks.
    const char* name;
    QString message;
    QString shown;
};

class ServiceEnvelopeLongMessageTest : public ::testing::TestWithParam<LongMessageCase> {};

// The bound applies to the message itself; the ellipsis comes on top, so a shortened text can be
// 301 units long. Both readers must agree, or the same answer would be shown in two ways.
TEST_P(ServiceEnvelopeLongMessageTest, BothReadersShowAtMostThreeHundredUnits) {
    const LongMessageCase& c = GetParam();
    // The message travels as UTF-8, but the bound counts the UTF-16 units of the QString read
    // back, not the bytes.
    const Json body{{"code", 500}, {"message", c.message.toStdString()}, {"data", nullptr}};
    EXPECT_EQ(ServiceEnvelope::read(body).message, c.shown);
    EXPECT_EQ(service_envelope::message(body), c.shown);
}

// One character outside the basic plane: four bytes in UTF-8 and a surrogate pair, so two units,
// in a QString.
const QString kFace = QString::fromUtf8("\xF0\x9F\x98\x80");

// A cut must not split a pair. After 299 letters the face takes units 300 and 301, so cutting at
// 300 would leave half of it; the whole face goes and 299 letters remain. After 298 letters it
// ends exactly at unit 300 and stays, and only the "y" is replaced by the ellipsis. A text of
// exactly 300 units gets no ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ServiceEnvelopeLongMessageTest,
    ::testing::Values(LongMessageCase{"ExactlyTheBound", QString(300, u'x'), QString(300, u'x')},
                      LongMessageCase{"OneUnitOver", QString(301, u'x'), QString(300, u'x') + QChar(0x2026)},
                      LongMessageCase{"AMegabyte", QString(1024 * 1024, u'x'), QString(300, u'x') + QChar(0x2026)},
                      LongMessageCase{"APairAcrossTheCut", QString(299, u'x') + kFace + u'y',
                                      QString(299, u'x') + QChar(0x2026)},
                      LongMessageCase{"APairEndingAtTheCut", QString(298, u'x') + kFace + u'y',
                                      QString(298, u'x') + kFace + QChar(0x2026)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace verdane
