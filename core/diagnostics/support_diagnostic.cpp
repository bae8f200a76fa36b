/*
 * Builds a support report by copying known fields from a parsed report into a new JSON object, so
 * anything not picked out is left behind. Events are read by NetworkDiagnostic::fromJson and
 * written again, and the other fields pass their own type, range or list checks. The id comes from
 * a single error's event or reference, or else from a hash of the finished text, which is why the
 * text is completed first. recent and restore both go through fromReport.
 */
#include "core/diagnostics/support_diagnostic.h"

#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/diagnostics/network_diagnostic.h"
#include "core/error/platform_errors.h"
#include "core/platform/api_config.h"
#include "core/patterns/anchored_expression.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace verdane {
namespace {

const char* const kSupportPrivacy =
    "User-initiated support report. No credentials, contact details, user content, raw exceptions, query strings or "
    "headers. Only the user and authorized support staff can access the attachment.";

// Other environment keys are dropped, except "api", which filteredEnvironment handles apart
// because the colon of an address does not fit its pattern.
const QStringList kEnvironmentKeys{"platform",   "architecture",   "proxyEnvironmentPresent",
                                   "osVersion",  "runtimeVersion", "buildMode",
                                   "appVersion", "buildNumber"};
const QStringList kCheckStates{"not-run", "running", "passed", "partial", "attention", "incomplete"};

QStringList defaultApiBases() {
    const QString configured = ApiConfig::fromEnvironment().apiBaseUrl();
    const QString builtIn = ApiConfig(HttpsOrigin{QStringLiteral("api.verdane.app")}, HttpsOrigin{}).apiBaseUrl();
    // When both addresses are equal the list has one entry, otherwise both, so a report made with
    // either one can keep its "api" field.
    return configured == builtIn ? QStringList{builtIn} : QStringList{builtIn, configured};
}

std::optional<QString> stringField(const Json& object, const char* key) {
    // The order of the tests matters: operator[] on a const Json needs an object that already has
    // the key.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        return std::nullopt;
    }
    return json::toQt(object[key].get<std::string>());
}

std::optional<std::string> utcTime(const Json& object, const char* key) {
    const std::optional<QString> value = stringField(object, key);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<QDateTime> time = parseIsoDateTime(*value);
    // Rewrites the time in one form: 10:00 at offset +02:00 becomes 08:00:00.000Z. An unreadable
    // time gives nullopt and the callers leave the field out.
    return time ? std::optional(json::toStd(isoUtc(*time))) : std::nullopt;
}

Json filteredEnvironment(const Json& input, const QStringList& knownApiBases) {
    static const QRegularExpression allowed = anchoredExpression(QStringLiteral("[a-zA-Z0-9._+ /-]{1,100}"));
    Json environment = Json::object();
    for (const QString& key : kEnvironmentKeys) {
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid during the call.
        const std::optional<QString> value = stringField(input, key.toLatin1().constData());
        if (value && allowed.match(*value).hasMatch()) {
            environment[json::toStd(key)] = json::toStd(*value);
        }
    }
    // The address must equal a known base exactly; a different spelling, such as an added slash,
    // leaves the field out.
    if (const std::optional<QString> api = stringField(input, "api"); api && knownApiBases.contains(*api)) {
        environment["api"] = json::toStd(*api);
    }
    return environment;
}

Json sanitizedEvents(const Json& events, int limit) {
    Json kept = Json::array();
    int read = 0;
    for (const Json& element : events) {
        // Counts elements read, including refused ones. With a limit of 400, a valid event at
        // position 401 is not reached even if all before it were refused.
        if (read++ >= limit) {
            break;
        }
        if (const std::optional<NetworkDiagnostic> event = NetworkDiagnostic::fromJson(element)) {
            kept.push_back(event->toJson());
        }
    }
    return kept;
}

// A value that is not an object and one with no usable field both give an empty object, which
// fromReport leaves out of the report.
Json filteredCheck(const Json& input) {
    Json check = Json::object();
    if (!input.is_object()) {
        return check;
    }
    if (const std::optional<QString> state = stringField(input, "state"); state && kCheckStates.contains(*state)) {
        check["state"] = json::toStd(*state);
    }
    if (const std::optional<std::string> completed = utcTime(input, "completedAt")) {
        check["completedAt"] = *completed;
    }
    if (input.contains("events") && input["events"].is_array()) {
        Json events = Json::array();
        for (const Json& element : input["events"]) {
            // Unlike sanitizedEvents, this counts the events kept, so refused elements do not use
            // up the limit.
            if (events.size() >= std::size_t(SupportDiagnostic::kMaximumCheckEvents)) {
                break;
            }
            if (const std::optional<NetworkDiagnostic> event = NetworkDiagnostic::fromJson(element)) {
                events.push_back(event->toJson());
            }
        }
        // Set even when no event was kept, so a check with an empty event array still appears in
        // the report.
        check["events"] = std::move(events);
    }
    return check;
}

}  // namespace

SupportDiagnostic SupportDiagnostic::fromReport(const QString& report, std::optional<QStringList> knownApiBases) {
    const QByteArray utf8 = report.toUtf8();
    // The limit is in UTF-8 bytes, not characters: a Chinese character usually takes three. A
    // report of exactly the limit is accepted.
    if (utf8.size() > kMaximumReportBytes) {
        throw FormatException(QStringLiteral("Diagnostic report too large"));
    }
    const std::optional<Json> parsed = json::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    // The integer test is needed beside the comparison because a JSON 1.0 also equals 1. Presence
    // is tested before each operator[], as the parsed value is const.
    if (!parsed || !parsed->is_object() || !parsed->contains("schemaVersion") || (*parsed)["schemaVersion"] != 1 ||
        !(*parsed)["schemaVersion"].is_number_integer() || !parsed->contains("events") ||
        !(*parsed)["events"].is_array()) {
        throw FormatException(QStringLiteral("Invalid diagnostic report"));
    }
    const Json& input = *parsed;
    const Json events = sanitizedEvents(input["events"], kMaximumEvents);
    const bool singleError = stringField(input, "reportKind") == QStringLiteral("single-error");

    std::optional<QString> reportId;
    std::optional<QString> referenceCode;
    bool idFromInput = false;
    if (singleError) {
        if (!events.empty()) {
            // The first event that passed the checks names the report, even if refused ones stood
            // before it in the input.
            reportId = json::toQt(events[0]["id"].get<std::string>());
            referenceCode = json::toQt(events[0]["code"].get<std::string>());
        } else if (input.contains("reference") && input["reference"].is_object()) {
            const Json& reference = input["reference"];
            // With no event kept, the id and code may come from the reference block. Only a valid
            // id sets idFromInput, so a code alone does not cause a reference to be written.
            reportId = reference.contains("id") ? validId(reference["id"]) : std::nullopt;
            referenceCode = reference.contains("code") ? safeCode(reference["code"]) : std::nullopt;
            idFromInput = reportId.has_value();
        }
    }

    Json support = Json::object();
    support["schemaVersion"] = 1;
    if (const std::optional<std::string> exported = utcTime(input, "exportedAt")) {
        support["exportedAt"] = *exported;
    }
    if (input.contains("timezoneOffsetMinutes") && input["timezoneOffsetMinutes"].is_number_integer()) {
        const qint64 offset = input["timezoneOffsetMinutes"].get<qint64>();
        // Allows 14 hours either way, as 14 times 60 is 840; an offset outside is left out, not
        // clamped.
        if (offset >= -840 && offset <= 840) {
            support["timezoneOffsetMinutes"] = offset;
        }
    }
    // A missing environment becomes an empty object, and one of another type yields no fields, so
    // the key is written in either case.
    support["environment"] = filteredEnvironment(input.value("environment", Json::object()),
                                                 knownApiBases ? *knownApiBases : defaultApiBases());
    for (const char* flag : {"persistentLogAvailable", "damagedPreviousLog"}) {
        if (input.contains(flag) && input[flag].is_boolean()) {
            support[flag] = input[flag];
        }
    }
    // Written from constants, whatever the input says.
    support["maximumEvents"] = kMaximumEvents;
    support["retentionDays"] = 7;
    if (input.contains("connectionCheck")) {
        if (Json check = filteredCheck(input["connectionCheck"]); !check.empty()) {
            support["connectionCheck"] = std::move(check);
        }
    }
    support["reportKind"] = singleError ? "single-error" : "diagnostic-report";
    support["privacy"] = kSupportPrivacy;
    support["eventDetailsAvailable"] = !events.empty();
    if (idFromInput && events.empty()) {
        // Keeps an id that no event carries. When the finished report is read again by restore,
        // this block supplies the same id instead of a hash.
        support["reference"] = Json{{"id", json::toStd(*reportId)},
                                    {"code", referenceCode ? Json(json::toStd(*referenceCode)) : Json(nullptr)}};
    }
    support["events"] = events;

    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // handler would throw.
    const QString finished = json::toQt(support.dump(2, ' ', false, Json::error_handler_t::replace));
    if (!reportId) {
        // The first 24 hex digits stand for 12 bytes of the hash. The same text gives the same id,
        // and a different export time gives another. The id is not written into the text, which
        // would change the hash.
        const QByteArray digest = QCryptographicHash::hash(finished.toUtf8(), QCryptographicHash::Sha256).toHex();
        reportId = QString::fromLatin1(digest.left(24));
    }
    return SupportDiagnostic(finished, *reportId, referenceCode);
}

SupportDiagnostic SupportDiagnostic::recent(DiagnosticStore& store) { return fromReport(store.exportReport()); }

std::optional<SupportDiagnostic> SupportDiagnostic::restore(const Json& stored) {
    // Only the report text is stored, so the id and code are worked out again, with the default
    // API bases. A refused report ends as nullopt instead of an exception.
    const std::optional<QString> report = stringField(stored, "report");
    if (!report) {
        return std::nullopt;
    }
    try {
        return fromReport(*report);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace verdane
