/*
 * Checks the consent and price quote objects of the course AI service once, on entry, and keeps
 * the checked JSON as the only storage. The fromJson functions throw on a bad field, so the
 * accessors can read required fields without testing them again. A quote contains a consent, which
 * is validated with it and must carry the same version. Statuses are not restricted on entry; an
 * unfamiliar one is handled when it is displayed.
 */
#include "features/course_services/domain/course_ai_consent.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"

#include <cmath>

namespace verdane {
namespace {

// A missing child reaches this as a null value, so an absent price or consent fails with the same
// error as one of the wrong type.
Json consentObject(const Json& value) {
    if (!value.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return value;
}

bool consentText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && !found->get<std::string>().empty();
}

bool consentInteger(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer();
}

// Accepts integers and fractions; zero is a valid charge, while negative and non-finite numbers
// are refused.
bool quoteCharge(const Json& price, const char* key) {
    const auto found = price.find(key);
    return found != price.end() && found->is_number() && std::isfinite(found->get<double>()) &&
           found->get<double>() >= 0;
}

// Gives a null string for a missing or non-text field; for the fields checked in fromJson that
// case cannot occur.
QString consentString(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

const QStringList CourseAiConsent::knownStatuses{
    QStringLiteral("AWAITING_CONFIRMATION"), QStringLiteral("DECLINED"), QStringLiteral("PENDING"),
    QStringLiteral("RUNNING"),               QStringLiteral("SUCCEEDED"), QStringLiteral("FAILED"),
    QStringLiteral("CANCELED")};

CourseAiConsent CourseAiConsent::fromJson(const Json& value) {
    Json object = consentObject(value);
    for (const char* key : {"consentId", "taskType", "targetId", "status", "title"}) {
        if (!consentText(object, key)) {
            throw FormatException(QStringLiteral("课程服务信息格式无效"));
        }
    }
    if (!consentInteger(object, "version") || !consentInteger(object, "requiredVipLevel")) {
        throw FormatException(QStringLiteral("课程服务版本无效"));
    }
    return CourseAiConsent(std::move(object));
}

QString CourseAiConsent::id() const { return consentString(json_, "consentId"); }
QString CourseAiConsent::taskType() const { return consentString(json_, "taskType"); }
QString CourseAiConsent::status() const { return consentString(json_, "status"); }
QString CourseAiConsent::title() const { return consentString(json_, "title"); }
// Indexing a const object requires the key to exist, which the integer checks in fromJson ensure.
qint64 CourseAiConsent::version() const { return json_["version"].get<qint64>(); }
qint64 CourseAiConsent::requiredVipLevel() const { return json_["requiredVipLevel"].get<qint64>(); }

// A status outside the list becomes UNKNOWN here only; running() and awaiting() compare the raw
// text.
QString CourseAiConsent::statusLabel() const {
    return knownStatuses.contains(status()) ? status() : QStringLiteral("UNKNOWN");
}

std::optional<QString> CourseAiConsent::agentName() const {
    const auto found = json_.find("agentName");
    if (found == json_.end() || !found->is_string()) {
        return std::nullopt;
    }
    return json::toQt(found->get<std::string>());
}

bool CourseAiConsent::running() const {
    return status() == QLatin1String("PENDING") || status() == QLatin1String("RUNNING");
}

// Only these two task types can be confirmed, so another type with AWAITING_CONFIRMATION still
// gives false.
bool CourseAiConsent::awaiting() const {
    const QString type = taskType();
    return (type == QLatin1String("ASSIGNMENT") || type == QLatin1String("PERIOD_SUMMARY")) &&
           status() == QLatin1String("AWAITING_CONFIRMATION");
}

CourseAiQuote CourseAiQuote::fromJson(const Json& value) {
    Json object = consentObject(value);
    if (!consentText(object, "quoteId") || !consentInteger(object, "expiresAt") || !consentInteger(object, "version")) {
        throw FormatException(QStringLiteral("费用报价无效，不能确认"));
    }
    const Json price = consentObject(object.value("price", Json()));
    for (const char* key : {"minimumCharge", "maximumCharge", "availableBalance"}) {
        if (!quoteCharge(price, key)) {
            throw FormatException(QStringLiteral("费用数值无效，不能确认"));
        }
    }
    const auto sufficient = price.find("sufficientBalance");
    // The order matters: the flag's presence and type are tested before the charges are compared.
    // Charges of 2 to 5 pass, 5 to 2 are refused, and equal ones pass.
    const bool consistent = sufficient != price.end() && sufficient->is_boolean() &&
                            price["minimumCharge"].get<double>() <= price["maximumCharge"].get<double>();
    if (!consistent) {
        throw FormatException(QStringLiteral("费用报价不一致，不能确认"));
    }
    const CourseAiConsent consent = CourseAiConsent::fromJson(object.value("consent", Json()));
    // The price must belong to the consent state it came with: a quote at version 4 holding a
    // consent at version 3 is refused.
    if (consent.version() != object["version"].get<qint64>()) {
        throw FormatException(QStringLiteral("费用报价不一致，不能确认"));
    }
    return CourseAiQuote(std::move(object));
}

QString CourseAiQuote::id() const { return consentString(json_, "quoteId"); }
qint64 CourseAiQuote::expiresAt() const { return json_["expiresAt"].get<qint64>(); }
qint64 CourseAiQuote::version() const { return json_["version"].get<qint64>(); }
double CourseAiQuote::minimumCharge() const { return json_["price"]["minimumCharge"].get<double>(); }
double CourseAiQuote::maximumCharge() const { return json_["price"]["maximumCharge"].get<double>(); }
double CourseAiQuote::availableBalance() const { return json_["price"]["availableBalance"].get<double>(); }
// Returns the number as parsed, so a maximum of 5 stays an integer instead of becoming 5.0. The
// reference lives only as long as the quote.
const Json& CourseAiQuote::maximumChargeJson() const { return json_["price"]["maximumCharge"]; }
bool CourseAiQuote::sufficient() const { return json_["price"]["sufficientBalance"].get<bool>(); }
CourseAiConsent CourseAiQuote::consent() const { return CourseAiConsent::fromJson(json_["consent"]); }

// The match is exact and case-sensitive; an empty or unlisted code gives false.
bool courseAiTerminalCode(const QString& code) {
    static const QStringList terminal{
        QStringLiteral("COURSE_AI_QUOTE_EXPIRED"),         QStringLiteral("COURSE_AI_CONSENT_VERSION_CONFLICT"),
        QStringLiteral("COURSE_AI_PRICE_CHANGED"),         QStringLiteral("COURSE_AI_PRICE_NOT_CONFIRMED"),
        QStringLiteral("COURSE_AI_INSUFFICIENT_BALANCE"),  QStringLiteral("COURSE_AI_ALREADY_CONFIRMED"),
        QStringLiteral("COURSE_AI_CONSENT_CLOSED"),        QStringLiteral("COURSE_AI_TARGET_CHANGED"),
        QStringLiteral("COURSE_AI_VIP_REQUIRED"),          QStringLiteral("AI_VIP_LEVEL_REQUIRED"),
        QStringLiteral("COURSE_MODEL_UNAVAILABLE")};
    return terminal.contains(code);
}

}  // namespace verdane
