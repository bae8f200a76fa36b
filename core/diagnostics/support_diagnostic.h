#pragma once
// A diagnostics report turned into what a user may send to support: only
// filtered, anonymous fields, with a stable id, the attachment's file name
// and bytes, and the id of the composer draft it belongs to.
#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

class DiagnosticStore;

class SupportDiagnostic {
public:
    static constexpr qsizetype kMaximumReportBytes = 2097152;
    static constexpr int kMaximumEvents = 400;
    static constexpr int kMaximumCheckEvents = 20;

    // Throws FormatException "Diagnostic report too large" or "Invalid diagnostic report".
    // `knownApiBases` are the API base addresses a report may name; the
    // built-in and the configured one unless given.
    static SupportDiagnostic fromReport(const QString& report, std::optional<QStringList> knownApiBases = std::nullopt);
    // The support form of the store's full report.
    static SupportDiagnostic recent(DiagnosticStore& store);
    // From a value stored by toJson; nullopt when it is not one or its report is refused.
    static std::optional<SupportDiagnostic> restore(const Json& stored);

    const QString& report() const { return report_; }
    const QString& reportId() const { return reportId_; }
    const std::optional<QString>& referenceCode() const { return referenceCode_; }

    QString fileName() const { return QStringLiteral("verdane-diagnostic-") + reportId_ + QStringLiteral(".txt"); }
    QByteArray bytes() const { return report_.toUtf8(); }
    QString draftId() const { return QStringLiteral("diagnostic:") + reportId_; }
    Json toJson() const { return Json{{"report", json::toStd(report_)}}; }

private:
    SupportDiagnostic(QString report, QString reportId, std::optional<QString> referenceCode)
        : report_(std::move(report)), reportId_(std::move(reportId)), referenceCode_(std::move(referenceCode)) {}

    QString report_;
    QString reportId_;
    std::optional<QString> referenceCode_;
};

}  // namespace verdane
