#pragma once
// What the diagnostics page derives from a connection check: the state of the
// check, the report it copies, saves and sends, and the name it saves under.
#include "core/diagnostics/network_diagnostic.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace verdane {

class DiagnosticStore;

struct ConnectionCheckView {
    bool running = false;
    bool incomplete = false;
    // The sanitised events of the last check.
    QList<NetworkDiagnostic> results;
    std::optional<QDateTime> completedAt;
};

// "running", "incomplete", "not-run", "passed", "partial" or "attention".
QString connectionCheckState(const ConnectionCheckView& check);
// Some result is a GET with code "OK" and status 200.
bool connectionPingPassed(const QList<NetworkDiagnostic>& results);
// The store's full report with "reportKind" and "connectionCheck" added.
QString connectionDiagnosticsReport(DiagnosticStore& store, const ConnectionCheckView& check);
// "verdane-diagnostics-" + the UTC time's digits and "T" + ".json".
QString diagnosticsReportFileName(const QDateTime& time);
// Each result through toJson and fromJson; those refused are left out.
QList<NetworkDiagnostic> sanitizedResults(const QList<NetworkDiagnostic>& events);

}  // namespace verdane
