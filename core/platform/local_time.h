#pragma once
// Local time through one zone that is read once: the system zone (TZ when it
// is set, else /etc/localtime), read again when it changes, so that the app
// follows a zone change while it runs. Every conversion to or from local time
// goes through here: Qt's own local time asks the C library, which re-reads
// the zone file on every conversion when TZ is unset. The zone is one for the
// whole process, as the system's is, and safe to read from any thread.
#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace verdane::localTime {

// The local zone as last read.
QTimeZone zone();
// The instant in local time.
QDateTime toLocal(const QDateTime& instant);
QDateTime now();
QDate today();
QDateTime fromMSecsSinceEpoch(qint64 milliseconds);
QDateTime fromSecsSinceEpoch(qint64 seconds);
// The local wall time `time` on `date`.
QDateTime at(QDate date, QTime time = QTime(0, 0));

// Reads the zone again; true when it changed.
bool refresh();
// Where the zone is read from: the system's unless a test gives another
// (an empty function gives the system's back). Reads it at once.
void setZoneSource(std::function<QTimeZone()> source);
// Reads the zone again whenever `zoneFile` or its folder changes, and when the
// application's state changes (it becomes active after the user changed the
// zone elsewhere). Called once the application object exists; the first
// local-time read on the application's thread calls it for /etc/localtime.
void followZoneChanges(const QString& zoneFile = QStringLiteral("/etc/localtime"));

}  // namespace verdane::localTime
