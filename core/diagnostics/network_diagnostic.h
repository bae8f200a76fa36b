#pragma once
// One sanitised diagnostic event: codes, a route template, times, sizes and
// short validated tokens, never a message text, query, header, body or account id.
#include "core/error/data_format_exception.h"
#include "core/json/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

// Writers build an event with designated initialisers, leaving unknown values
// empty. sanitized() is the copy every reader works with.
struct NetworkDiagnostic {
    QString id;
    QDateTime at;
    QString code;
    QString method = QStringLiteral("OTHER");
    QString route = QStringLiteral("<other>");
    qint64 elapsedMs = 0;
    std::optional<QString> serverId;
    std::optional<int> status;
    std::optional<QString> businessCode;
    std::optional<qint64> osCode;
    std::optional<QString> tlsReason;
    std::optional<QString> appVersion;
    std::optional<QString> buildNumber;
    std::optional<QString> platform;
    std::optional<QString> osVersion;
    std::optional<QString> errorType;
    std::optional<QString> transportPhase;
    std::optional<DataOperation> localOperation;
    std::optional<QString> displaySection;
    QStringList frames;
    QString cause = QStringLiteral("none");
    QString responseSource = QStringLiteral("none");

    // The event built from any JSON value by the field rules, or nullopt when
    // the value is not an object or its id, code or time is unusable.
    static std::optional<NetworkDiagnostic> fromJson(const Json& value);
    // Every key in its fixed order; transportPhase, localOperation and
    // displaySection only when present.
    Json toJson() const;
    // The compact text of toJson() (as its dump with invalid UTF-8 replaced
    // gives it), written straight from the fields without building the JSON.
    QByteArray toJsonText() const;
    // Neither "OK" nor "REQUEST_CANCELLED".
    bool failed() const;
    // A fresh event for a failure decided on this device: a new id, the current
    // time, method "LOCAL" and response source "local".
    static NetworkDiagnostic local(const QString& code, const QString& errorType);

    // The sanitised copy of this event, or nullopt when it would not be kept:
    // always the same as fromJson(toJson()), without building the JSON.
    std::optional<NetworkDiagnostic> sanitized() const;
};

// A lenient ISO-8601 reader (space or "T" separator, any fraction, offsets).
std::optional<QDateTime> parseIsoDateTime(const QString& text);
// ISO-8601 in UTC with milliseconds and a trailing "Z".
QString isoUtc(const QDateTime& time);

}  // namespace verdane
