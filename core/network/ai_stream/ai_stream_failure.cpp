/*
 * Turns the service's error JSON into the exception that callers get, filtering what it says on
 * the way. aiErrorFromBody() makes one flat error object out of a raw body; aiStreamFailure()
 * takes such an object, checks its message, code and details separately, and ties the exception to
 * a diagnostic record by a fresh id. Lookups go through valueAt(), so an absent member reads as
 * null.
 */
#include "core/network/ai_stream/ai_stream_failure.h"

#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/diagnostics/network_diagnostic.h"
#include "core/json/json_text.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QUuid>

namespace verdane {
namespace {

const QString kGenericFailure = QStringLiteral("智能体请求失败，请稍后重试");

// A missing key, an explicit null and a parent that is no object all give null, so lookups can be
// chained without checks in between. The reference points into `object` or at the shared null, so
// `object` must outlive it.
const Json& valueAt(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) {
        return none;
    }
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

bool safeIdentity(const Json& value) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("[A-Za-z0-9_.:-]{1,64}"));
    return value.is_string() && pattern.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

Json safeDetails(const Json& error) {
    Json details = Json::object();
    const Json& context = valueAt(error, "context");
    for (const char* key : {"invocationId", "requestId", "serverRequestId"}) {
        const Json& own = valueAt(error, key);
        // An id on the error itself hides the one in its context even if it then fails the check:
        // with "requestId" 7 on the error and "r1" in the context, no requestId is kept.
        const Json& value = own.is_null() ? valueAt(context, key) : own;
        if (safeIdentity(value)) {
            details[key] = value;
        }
    }
    for (const char* key : {"maxInputCharacters", "actualInputCharacters", "maximumInputTokens"}) {
        const Json& value = valueAt(error, key);
        // Only a non-negative integer passes: 4000 is kept, while -1 or the string "4000" is
        // dropped.
        if (value.is_number_integer() && value.get<qint64>() >= 0) {
            details[key] = value;
        }
    }
    if (valueAt(error, "inputCharacterCounting") == "UNICODE_CODE_POINTS") {
        details["inputCharacterCounting"] = "UNICODE_CODE_POINTS";
    }
    return details;
}

}  // namespace

QString aiSafeMessage(const Json& message) {
    static const QRegularExpression unsafe(QStringLiteral("<[^>]+>|Exception:|Stacktrace|\\bat \\w+\\."),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!message.is_string()) {
        return kGenericFailure;
    }
    const QString text = QString::fromStdString(message.get<std::string>());
    // size() counts UTF-16 units, so an emoji outside the basic plane takes two of the 500. The
    // pattern looks for fragments anywhere and ignores case: "at Foo.bar" brings the generic text,
    // but so does an ordinary sentence ending in "at noon.".
    if (text.isEmpty() || text.size() > 500 || unsafe.match(text).hasMatch()) {
        return kGenericFailure;
    }
    return text;
}

Json aiErrorFromBody(const QString& body) {
    const QString trimmed = body.trimmed();
    QString candidate = trimmed;
    for (const QString& line : trimmed.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (line.startsWith(QLatin1String("data:"))) {
            const QString data = line.mid(5).trimmed();
            if (!data.isEmpty()) {
                candidate = data;
            }
        }
    }
    const std::optional<Json> parsed = json::parse(candidate);
    if (!parsed || !parsed->is_object()) {
        // This object has no "code", so aiStreamFailure() gives an exception without one.
        return Json{{"message", "服务器响应格式无效"}};
    }
    Json error = Json::object();
    if (const Json& data = valueAt(*parsed, "data"); data.is_object()) {
        error.update(data);
    }
    // The order decides who wins: the top level is laid over "data". From {"limit": 1, "data":
    // {"limit": 2, "requestId": "r1"}} come limit 1 and requestId "r1". A top-level null also
    // replaces the nested value.
    error.update(*parsed);
    const Json& errorCode = valueAt(*parsed, "errorCode");
    // "errorCode" goes before "code". Both, like the message below, are read from the top level
    // alone, so a code or message found only under "data" does not survive.
    const Json& code = errorCode.is_null() ? valueAt(*parsed, "code") : errorCode;
    error["code"] = code.is_null() ? Json() : Json(json::textForm(code).toStdString());
    const Json& message = valueAt(*parsed, "message");
    error["message"] = message.is_null() ? std::string("智能体请求失败") : json::textForm(message).toStdString();
    return error;
}

AiStreamException aiStreamFailure(const Json& error, const QString& route, int status,
                                  const std::shared_ptr<DiagnosticStore>& diagnostics) {
    static const QRegularExpression upperCode = anchoredExpression(QStringLiteral("[A-Z][A-Z_]{1,79}"));
    static const QRegularExpression statusCode = anchoredExpression(QStringLiteral("[1-5][0-9]{2}"));
    const Json& rawCode = valueAt(error, "code");
    std::optional<QString> code;
    // An upper-case code goes to both the record and the exception, a status such as 429 to the
    // exception only, and a code of another shape, such as "bad-code", to neither.
    bool businessCode = false;
    if (!rawCode.is_null()) {
        const QString text = json::textForm(rawCode);
        businessCode = upperCode.match(text).hasMatch();
        if (businessCode || statusCode.match(text).hasMatch()) {
            code = text;
        }
    }
    // The same id goes into the record and the message, so a reference quoted by a user leads to
    // its record. It is made even without a store, which keeps the message's form the same.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (diagnostics) {
        diagnostics->add(NetworkDiagnostic{.id = id,
                                           .at = QDateTime::currentDateTimeUtc(),
                                           .code = QStringLiteral("BUSINESS_ERROR"),
                                           .method = QStringLiteral("POST"),
                                           .route = safeRoute(route),
                                           .elapsedMs = 0,
                                           .status = status,
                                           .businessCode = businessCode ? code : std::nullopt,
                                           .errorType = QStringLiteral("AiStreamException"),
                                           .frames = {},
                                           .cause = QStringLiteral("other"),
                                           .responseSource = QStringLiteral("backend")});
    }
    // The reference is added after the check, so it does not count towards the message's length
    // limit.
    const QString message =
        aiSafeMessage(valueAt(error, "message")) + QStringLiteral("\n[BUSINESS_ERROR · ") + id + u']';
    return AiStreamException(message, code, safeDetails(error));
}

}  // namespace verdane
