/*
 * Checks a diagnostic event field by field and writes it out again. fromJson starts from JSON and
 * sanitized from an event in memory; both use the same lists and patterns and refuse an event
 * without a usable id, code or time, while a bad value elsewhere falls back to empty or to a
 * default. toJson and toJsonText are a second pair that must write the same keys in the same
 * order. A new field therefore has to be added to all four, and to allTextsAscii as well when it
 * holds text.
 */
#include "core/diagnostics/network_diagnostic.h"

#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <array>
#include <limits>

namespace verdane {
namespace {

// A missing key and a value of another type both give nullopt, so callers treat a number under
// "at" just like no time.
std::optional<QString> text(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return json::toQt(it->get<std::string>());
}

// Yields a shared null for a missing key, so the validators can be called without a presence test.
// The reference otherwise points into the object and must not outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json missing;
    auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

std::optional<qint64> integerIn(const Json& value, qint64 minimum, qint64 maximum) {
    // Unsigned values need their own branch because is_number_integer() is true for them too. Read
    // as qint64, 18446744073709551615 would wrap to -1 and pass as an osCode; compared as quint64
    // it is refused. The cast of the maximum needs a maximum that is not negative, which holds for
    // the callers here.
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        if (number <= quint64(maximum) && qint64(number) >= minimum) {
            return qint64(number);
        }
        return std::nullopt;
    }
    // Negative integers arrive here. A floating-point number matches neither branch, so a status
    // of 200.0 is refused like 99 or 600.
    if (value.is_number_integer()) {
        const auto number = value.get<qint64>();
        if (number >= minimum && number <= maximum) {
            return number;
        }
    }
    return std::nullopt;
}

// The comparison is exact and case-sensitive: "windows" is kept as a platform, "Windows" becomes
// nullopt.
std::optional<QString> oneOf(const std::optional<QString>& value, const QStringList& allowed) {
    if (value && allowed.contains(*value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<QString> matching(const std::optional<QString>& value, const QRegularExpression& pattern) {
    if (value && pattern.match(*value).hasMatch()) {
        return value;
    }
    return std::nullopt;
}

// The lower bound of zero lets an empty version text through as a present value. These patterns
// and the lists below are built during static initialisation, so events must not be checked from
// another source file's static initialiser.
const QRegularExpression kOsVersionPattern = anchoredExpression("[0-9. /]{0,100}");
const QRegularExpression kErrorTypePattern = anchoredExpression("[A-Za-z_$][A-Za-z0-9_$<>?, ]{0,119}");

// Finds the operation by comparing names, so the table decides what can be read back. An operation
// left out of it is still written by toJson, but is dropped by both fromJson and sanitized.
std::optional<DataOperation> operationNamed(const std::optional<QString>& name) {
    static constexpr std::array operations{DataOperation::apiObject,         DataOperation::apiList,
                                           DataOperation::localDocument,     DataOperation::pendingRecord,
                                           DataOperation::inspirationRecord, DataOperation::readTimestamp,
                                           DataOperation::readAuthSession,   DataOperation::windowsResponseLength,
                                           DataOperation::offlineSync};
    if (name) {
        for (DataOperation operation : operations) {
            if (dataOperationName(operation) == *name) {
                return operation;
            }
        }
    }
    return std::nullopt;
}

QStringList framesOf(const Json& value) {
    QStringList frames;
    if (!value.is_array()) {
        return frames;
    }
    for (const Json& element : value) {
        // The limit counts accepted frames, not elements read: entries that are not strings or not
        // stack locations take up no place, and later valid ones can still be kept.
        if (frames.size() == kMaximumStackLocations) {
            break;
        }
        if (element.is_string()) {
            const QString frame = json::toQt(element.get<std::string>());
            if (isStackLocation(frame)) {
                frames << frame;
            }
        }
    }
    return frames;
}

Json orNull(const std::optional<QString>& value) { return value ? Json(json::toStd(*value)) : Json(nullptr); }

template <typename Number>
Json orNull(const std::optional<Number>& value) {
    return value ? Json(*value) : Json(nullptr);
}

const QStringList kTlsReasons{
    "date_invalid",      "expired",          "not_yet_valid",       "issuer_missing", "self_signed",
    "hostname_mismatch", "protocol_version", "verification_failed", "peer_rejected",  "unknown"};
const QStringList kPlatforms{"windows", "macos", "ios", "android", "ohos", "linux", "fuchsia"};
const QStringList kTransportPhases{"connect", "send", "receive", "read"};
// toJson and toJsonText consult this list too, so a section missing here is left out when writing
// as well as when reading.
const QStringList kDisplaySections{
    "about",    "action-assistant", "agent-center", "goals",          "home",    "inspirations", "login", "plugins",
    "practice", "profile",          "register",     "reset-password", "verdane", "settings",     "tavix"};
const QStringList kCauses{"none", "dns", "socket", "timeout", "tls", "certificate", "format", "cancel", "other"};
const QStringList kResponseSources{"none", "http", "backend", "local"};

}  // namespace

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    // The result keeps the offset it was written with; callers needing UTC convert it, as isoUtc
    // does. Qt reads a text without an offset as local time.
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

// The log writes one for every event: the digits are put in place for the
// years of four digits, Qt's formatting (which this agrees with) writes any other.
QString isoUtc(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    // An invalid time ends here as well, and Qt gives an empty text for it. The lower bound keeps
    // negative years away from the digit arithmetic below.
    if (!utc.isValid() || date.year() < 1 || date.year() > 9999) {
        return utc.toString(Qt::ISODateWithMs);
    }
    const QTime clock = utc.time();
    // Separators and the final "Z" are already in place, so only the digit positions are
    // overwritten. The offsets passed to put must match this layout.
    std::array<char16_t, 24> text{u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0', u'T', u'0',
                                  u'0', u':', u'0', u'0', u':', u'0', u'0', u'.', u'0', u'0', u'0', u'Z'};
    const auto put = [&text](size_t at, int value, int width) {
        // Fills the field from its last digit backwards, so leading zeros come by themselves: 45
        // milliseconds with width 3 at position 20 writes 5, 4, 0 and reads "045".
        for (int digit = width - 1; digit >= 0; --digit, value /= 10) {
            text[at + size_t(digit)] = char16_t(u'0' + value % 10);
        }
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, clock.hour(), 2);
    put(14, clock.minute(), 2);
    put(17, clock.second(), 2);
    put(20, clock.msec(), 3);
    // QChar has the layout of char16_t, which permits the cast. QString copies the characters, so
    // the local array may go out of scope.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::optional<NetworkDiagnostic> NetworkDiagnostic::fromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::optional<QString> id = validId(member(value, "id"));
    const std::optional<QString> code = safeCode(member(value, "code"));
    const std::optional<QString> atText = text(value, "at");
    const std::optional<QDateTime> at = atText ? parseIsoDateTime(*atText) : std::nullopt;
    // These three have no fallback; without any one of them the whole event is refused.
    if (!id || !code || !at) {
        return std::nullopt;
    }
    const std::optional<QString> method = text(value, "method");
    const std::optional<qint64> status = integerIn(member(value, "status"), 100, 599);
    // Values out of range are dropped, not clamped: elapsedMs of 86400001 becomes 0, and a status
    // of 600 becomes empty. A missing or unknown cause becomes "other", although a newly built
    // event starts with "none". The narrowing of status to int cannot lose anything after the
    // range check.
    return NetworkDiagnostic{
        .id = *id,
        .at = *at,
        .code = *code,
        .method = safeMethod(method.value_or(QString())),
        .route = safeRoute(text(value, "route").value_or(QString())),
        .elapsedMs = integerIn(member(value, "elapsedMs"), 0, 86400000).value_or(0),
        .serverId = validId(member(value, "serverId")),
        .status = status ? std::optional<int>(int(*status)) : std::nullopt,
        .businessCode = safeCode(member(value, "businessCode")),
        .osCode =
            integerIn(member(value, "osCode"), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()),
        .tlsReason = oneOf(text(value, "tlsReason"), kTlsReasons),
        .appVersion = safeVersion(member(value, "appVersion")),
        .buildNumber = safeVersion(member(value, "buildNumber")),
        .platform = oneOf(text(value, "platform"), kPlatforms),
        .osVersion = matching(text(value, "osVersion"), kOsVersionPattern),
        .errorType = matching(text(value, "errorType"), kErrorTypePattern),
        .transportPhase = oneOf(text(value, "transportPhase"), kTransportPhases),
        .localOperation = operationNamed(text(value, "localOperation")),
        .displaySection = oneOf(text(value, "displaySection"), kDisplaySections),
        .frames = framesOf(member(value, "frames")),
        .cause = oneOf(text(value, "cause"), kCauses).value_or(QStringLiteral("other")),
        .responseSource = oneOf(text(value, "responseSource"), kResponseSources).value_or(QStringLiteral("none")),
    };
}

namespace {

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// An absent text counts as ASCII because there is nothing to convert.
bool isAscii(const std::optional<QString>& text) { return !text || isAscii(*text); }

// ASCII texts come back from UTF-8 unchanged, so their fields can be checked
// in place; any other text takes the JSON path, whose conversion may alter it.
bool allTextsAscii(const NetworkDiagnostic& event) {
    // A text field left out of this test could carry a character that its UTF-8 form changes, such
    // as an unpaired surrogate, past the JSON path, and sanitized would then differ from
    // fromJson(toJson()). localOperation is an enum and needs no test.
    return isAscii(event.id) && isAscii(event.code) && isAscii(event.method) && isAscii(event.route) &&
           isAscii(event.serverId) && isAscii(event.businessCode) && isAscii(event.tlsReason) &&
           isAscii(event.appVersion) && isAscii(event.buildNumber) && isAscii(event.platform) &&
           isAscii(event.osVersion) && isAscii(event.errorType) && isAscii(event.transportPhase) &&
           isAscii(event.displaySection) && isAscii(event.cause) && isAscii(event.responseSource) &&
           std::all_of(event.frames.cbegin(), event.frames.cend(), [](const QString& f) { return isAscii(f); });
}

// The time as its ISO text reads back; nullopt when it has none.
std::optional<QDateTime> storedTime(const QDateTime& at) {
    if (!at.isValid()) {
        return std::nullopt;
    }
    // Converted to UTC because the written text ends in "Z", so reading it back gives UTC whatever
    // zone the event was built in.
    QDateTime utc = at.toUTC();
    const int year = utc.date().year();
    // Four-digit years print and read back as the same instant in UTC.
    if (year >= 1000 && year <= 9999) {
        return utc;
    }
    // Other years go through the real text, so whatever the reader makes of it, including a
    // refusal, is also the answer here.
    return parseIsoDateTime(isoUtc(at));
}

// Applies a check only to a value that is there. The check may return an altered text or nullopt,
// and its result replaces the value.
std::optional<QString> present(const std::optional<QString>& value,
                               std::optional<QString> (*check)(const QString&)) {
    return value ? check(*value) : std::nullopt;
}

// Counterpart of integerIn for typed fields. Widening to qint64 lets the int status and the qint64
// osCode share it without the bounds being narrowed.
template <typename Number>
std::optional<Number> within(const std::optional<Number>& value, qint64 minimum, qint64 maximum) {
    if (value && qint64(*value) >= minimum && qint64(*value) <= maximum) {
        return value;
    }
    return std::nullopt;
}

// Counterpart of framesOf for a list already in memory. Both must keep the same order and stop
// after the same number of accepted frames.
QStringList stackLocationsOf(const QStringList& texts) {
    QStringList frames;
    for (const QString& text : texts) {
        if (frames.size() == kMaximumStackLocations) {
            break;
        }
        if (isStackLocation(text)) {
            frames << text;
        }
    }
    return frames;
}

}  // namespace

std::optional<NetworkDiagnostic> NetworkDiagnostic::sanitized() const {
    // Must come before the field checks, which are valid only for texts that conversion leaves
    // alone.
    if (!allTextsAscii(*this)) {
        return fromJson(toJson());
    }
    std::optional<QString> checkedId = validId(id);
    std::optional<QString> checkedCode = safeCode(code);
    std::optional<QDateTime> checkedAt = storedTime(at);
    if (!checkedId || !checkedCode || !checkedAt) {
        return std::nullopt;
    }
    // Each line repeats the rule fromJson has for that field, with the same bounds and defaults,
    // so a change to one belongs in both. Designated initialisers must also follow the declaration
    // order of the struct. localOperation goes through its name so that a value outside the table
    // of operationNamed is dropped here too.
    return NetworkDiagnostic{
        .id = std::move(*checkedId),
        .at = std::move(*checkedAt),
        .code = std::move(*checkedCode),
        .method = safeMethod(method),
        .route = safeRoute(route),
        .elapsedMs = within(std::optional<qint64>(elapsedMs), 0, 86400000).value_or(0),
        .serverId = present(serverId, validId),
        .status = within(status, 100, 599),
        .businessCode = present(businessCode, safeCode),
        .osCode = within(osCode, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()),
        .tlsReason = oneOf(tlsReason, kTlsReasons),
        .appVersion = present(appVersion, safeVersion),
        .buildNumber = present(buildNumber, safeVersion),
        .platform = oneOf(platform, kPlatforms),
        .osVersion = matching(osVersion, kOsVersionPattern),
        .errorType = matching(errorType, kErrorTypePattern),
        .transportPhase = oneOf(transportPhase, kTransportPhases),
        .localOperation = localOperation ? operationNamed(dataOperationName(*localOperation)) : std::nullopt,
        .displaySection = oneOf(displaySection, kDisplaySections),
        .frames = stackLocationsOf(frames),
        .cause = oneOf(cause, kCauses).value_or(QStringLiteral("other")),
        .responseSource = oneOf(responseSource, kResponseSources).value_or(QStringLiteral("none")),
    };
}

Json NetworkDiagnostic::toJson() const {
    Json object = Json::object();
    object["id"] = json::toStd(id);
    // An invalid time is written as null, which fromJson then refuses, so such an event can be
    // written but not read back.
    object["at"] = at.isValid() ? Json(json::toStd(isoUtc(at))) : Json(nullptr);
    object["code"] = json::toStd(code);
    object["method"] = json::toStd(method);
    object["route"] = json::toStd(route);
    object["elapsedMs"] = elapsedMs;
    object["serverId"] = orNull(serverId);
    object["status"] = orNull(status);
    object["businessCode"] = orNull(businessCode);
    object["osCode"] = orNull(osCode);
    object["tlsReason"] = orNull(tlsReason);
    object["appVersion"] = orNull(appVersion);
    object["buildNumber"] = orNull(buildNumber);
    object["platform"] = orNull(platform);
    object["osVersion"] = orNull(osVersion);
    object["errorType"] = orNull(errorType);
    // Leaving the key out loses nothing on reading: fromJson treats a missing key and a null
    // alike.
    if (transportPhase) {
        object["transportPhase"] = json::toStd(*transportPhase);
    }
    if (localOperation) {
        object["localOperation"] = json::toStd(dataOperationName(*localOperation));
    }
    // An unlisted section is left out here already, whereas an unlisted transportPhase is written
    // and dropped only on reading.
    if (displaySection && kDisplaySections.contains(*displaySection)) {
        object["displaySection"] = json::toStd(*displaySection);
    }
    object["frames"] = json::fromStringList(frames);
    object["cause"] = json::toStd(cause);
    object["responseSource"] = json::toStd(responseSource);
    return object;
}

namespace {

// A JSON string as the dump writes it without ASCII escapes: quote, backslash
// and control characters escaped, every other character as its UTF-8. A
// QString's UTF-8 is always well formed, so nothing needs replacing.
void appendJsonString(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        // Plain char may be signed. Bytes of multi-byte characters would then be negative, pass
        // the test for values below 0x20 and be escaped as control characters.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendMember(QByteArray& out, const char* key) {
    // One byte means that only the opening brace has been written, so the first member gets no
    // comma. This works only while the buffer holds this single object from its start.
    if (out.size() > 1) {
        out += ',';
    }
    out += '"';
    // Keys are copied without escaping, so they must be plain literals with no quote or backslash.
    out += key;
    out += "\":";
}

void appendText(QByteArray& out, const char* key, const QString& value) {
    appendMember(out, key);
    appendJsonString(out, value);
}

void appendText(QByteArray& out, const char* key, const std::optional<QString>& value) {
    appendMember(out, key);
    if (value) {
        appendJsonString(out, *value);
    } else {
        out += "null";
    }
}

template <typename Number>
void appendNumber(QByteArray& out, const char* key, const std::optional<Number>& value) {
    appendMember(out, key);
    if (value) {
        // Widening to qint64 gives the int and qint64 fields one conversion to decimal text.
        out += QByteArray::number(qint64(*value));
    } else {
        out += "null";
    }
}

}  // namespace

QByteArray NetworkDiagnostic::toJsonText() const {
    QByteArray out;
    // Only a starting capacity to save reallocations; a longer event grows the buffer.
    out.reserve(512);
    out += '{';
    appendText(out, "id", id);
    appendText(out, "at", at.isValid() ? std::optional<QString>(isoUtc(at)) : std::nullopt);
    appendText(out, "code", code);
    appendText(out, "method", method);
    appendText(out, "route", route);
    appendNumber(out, "elapsedMs", std::optional<qint64>(elapsedMs));
    appendText(out, "serverId", serverId);
    appendNumber(out, "status", status);
    appendText(out, "businessCode", businessCode);
    appendNumber(out, "osCode", osCode);
    appendText(out, "tlsReason", tlsReason);
    appendText(out, "appVersion", appVersion);
    appendText(out, "buildNumber", buildNumber);
    appendText(out, "platform", platform);
    appendText(out, "osVersion", osVersion);
    appendText(out, "errorType", errorType);
    // These three conditions must match those in toJson, or the two outputs would hold different
    // keys.
    if (transportPhase) {
        appendText(out, "transportPhase", *transportPhase);
    }
    if (localOperation) {
        appendText(out, "localOperation", dataOperationName(*localOperation));
    }
    if (displaySection && kDisplaySections.contains(*displaySection)) {
        appendText(out, "displaySection", *displaySection);
    }
    appendMember(out, "frames");
    out += '[';
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // Array elements need their own comma test, since appendMember judges by the size of the
        // whole buffer.
        if (i > 0) {
            out += ',';
        }
        appendJsonString(out, frames[i]);
    }
    out += ']';
    appendText(out, "cause", cause);
    appendText(out, "responseSource", responseSource);
    out += '}';
    return out;
}

NetworkDiagnostic NetworkDiagnostic::local(const QString& code, const QString& errorType) {
    // Fields not set below keep their defaults, so route stays "<other>", cause "none" and status
    // empty. The code and error type are stored as given and are checked only when sanitized or
    // fromJson runs.
    NetworkDiagnostic event;
    event.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    event.at = QDateTime::currentDateTimeUtc();
    event.code = code;
    event.method = QStringLiteral("LOCAL");
    event.errorType = errorType;
    event.responseSource = QStringLiteral("local");
    return event;
}

bool NetworkDiagnostic::failed() const {
    // Only the code decides: an event with code "OK" and status 500 has not failed, while one with
    // an empty code has.
    return code != QLatin1String("OK") && code != QLatin1String("REQUEST_CANCELLED");
}

}  // namespace verdane
