/*
 * Boils the events of a connection check down to one state word and a JSON report, and names the
 * report's file from a time. The report begins with the store's own export and adds the check,
 * whose state comes from the same connectionCheckState that callers can ask directly, so both
 * agree. Nothing is kept between calls.
 */
#include "core/diagnostics/connection_report.h"

#include "core/diagnostics/diagnostic_store.h"

#include <algorithm>

namespace verdane {

bool connectionPingPassed(const QList<NetworkDiagnostic>& results) {
    return std::any_of(results.begin(), results.end(), [](const NetworkDiagnostic& event) {
        return event.method == QLatin1String("GET") && event.code == QLatin1String("OK") && event.status == 200;
    });
}

// The first matching case wins, so a running check hides older results. A GET with OK and 200 plus
// one failed event gives "partial"; without such a GET the answer is "attention" even when no
// event failed.
QString connectionCheckState(const ConnectionCheckView& check) {
    if (check.running) {
        return QStringLiteral("running");
    }
    if (check.incomplete) {
        return QStringLiteral("incomplete");
    }
    if (check.results.isEmpty()) {
        return QStringLiteral("not-run");
    }
    const bool pinged = connectionPingPassed(check.results);
    const bool anyFailed =
        std::any_of(check.results.begin(), check.results.end(), [](const NetworkDiagnostic& e) { return e.failed(); });
    if (pinged && !anyFailed) {
        return QStringLiteral("passed");
    }
    return pinged ? QStringLiteral("partial") : QStringLiteral("attention");
}

QString connectionDiagnosticsReport(DiagnosticStore& store, const ConnectionCheckView& check) {
    std::optional<Json> report = json::parse(store.exportReport());
    // Assigning by string key below needs an object, so an export that does not parse or holds
    // another type gives way to an empty one.
    if (!report || !report->is_object()) {
        report = Json::object();
    }
    Json events = Json::array();
    for (const NetworkDiagnostic& event : check.results) {
        events.push_back(event.toJson());
    }
    (*report)["reportKind"] = "connection-diagnostics";
    (*report)["connectionCheck"] =
        Json{{"state", json::toStd(connectionCheckState(check))},
             {"completedAt", check.completedAt ? Json(json::toStd(isoUtc(*check.completedAt))) : Json(nullptr)},
             {"events", std::move(events)}};
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw.
    return json::toQt(report->dump(2, ' ', false, Json::error_handler_t::replace));
}

QString diagnosticsReportFileName(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    // QDateTime holds milliseconds, so the fraction always has three digits.
    const QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    // 2024-03-05T06:07:08.009Z becomes 20240305T060708009, free of the colons Windows forbids in
    // file names.
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() || c == QLatin1Char('T')) {
            digits += c;
        }
    }
    return QStringLiteral("verdane-diagnostics-") + digits + QStringLiteral(".json");
}

QList<NetworkDiagnostic> sanitizedResults(const QList<NetworkDiagnostic>& events) {
    QList<NetworkDiagnostic> kept;
    for (const NetworkDiagnostic& event : events) {
        if (std::optional<NetworkDiagnostic> copy = event.sanitized()) {
            kept.append(*copy);
        }
    }
    return kept;
}

}  // namespace verdane
