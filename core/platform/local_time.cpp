#include "core/platform/local_time.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

namespace verdane::localTime {
namespace {

struct LocalZoneState {
    QMutex mutex;
    std::function<QTimeZone()> source;
    QTimeZone zone;
    bool read = false;
    bool following = false;
    QSet<QString> followed;
    // Bumped whenever the zone is read; each thread keeps a copy of the zone
    // of the generation it saw, so that conversions on many threads at once
    // do not queue on the mutex.
    std::atomic<int> generation{0};
};

struct ThreadZone {
    int generation = -1;
    QTimeZone zone;
};

LocalZoneState& localZoneState() {
    static LocalZoneState state;
    return state;
}

QTimeZone readLocalZone(const std::function<QTimeZone()>& source) {
    QTimeZone zone = source ? source() : QTimeZone::systemTimeZone();
    if (!zone.isValid()) {
        // A system whose zone has no name: its present offset.
        zone = QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
    }
    return zone;
}

// Reads the zone again when the zone file is replaced (a zone change swaps the
// link, which also leaves the watch, so it is taken again) or changed, and
// when the application's state changes.
class LocalZoneWatcher : public QObject {
    Q_OBJECT
public:
    LocalZoneWatcher(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LocalZoneWatcher::changed);
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LocalZoneWatcher::changed);
        watch();
        // A GUI application says when it becomes active; a plain one has no such signal.
        if (parent->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0) {
            connect(parent, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this, SLOT(stateChanged()));
        }
    }

private Q_SLOTS:
    void stateChanged() { refresh(); }

private:
    void changed() {
        refresh();
        watch();
    }
    void watch() {
        const QFileInfo info(file_);
        QStringList paths;
        if (!watcher_.directories().contains(info.absolutePath())) {
            paths.append(info.absolutePath());
        }
        if (info.exists() && !watcher_.files().contains(file_)) {
            paths.append(file_);
        }
        if (!paths.isEmpty()) {
            watcher_.addPaths(paths);
        }
    }

    QString file_;
    QFileSystemWatcher watcher_;
};

}  // namespace

QTimeZone zone() {
    LocalZoneState& state = localZoneState();
    thread_local ThreadZone seen;
    if (seen.generation >= 0 && seen.generation == state.generation.load(std::memory_order_acquire)) {
        return seen.zone;
    }
    bool follow = false;
    {
        QMutexLocker lock(&state.mutex);
        if (!state.read) {
            state.zone = readLocalZone(state.source);
            state.read = true;
            state.generation.fetch_add(1, std::memory_order_release);
        }
        const QCoreApplication* application = QCoreApplication::instance();
        if (!state.following && application && QThread::currentThread() == application->thread()) {
            state.following = true;
            follow = true;
        }
        seen = {state.generation.load(std::memory_order_acquire), state.zone};
    }
    if (follow) {
        followZoneChanges();
    }
    return seen.zone;
}

QDateTime toLocal(const QDateTime& instant) { return instant.isValid() ? instant.toTimeZone(zone()) : instant; }

QDateTime now() { return QDateTime::currentDateTimeUtc().toTimeZone(zone()); }

QDate today() { return now().date(); }

QDateTime fromMSecsSinceEpoch(qint64 milliseconds) { return QDateTime::fromMSecsSinceEpoch(milliseconds, zone()); }

QDateTime fromSecsSinceEpoch(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, zone()); }

QDateTime at(QDate date, QTime time) { return QDateTime(date, time, zone()); }

bool refresh() {
    LocalZoneState& state = localZoneState();
    std::function<QTimeZone()> source;
    {
        QMutexLocker lock(&state.mutex);
        source = state.source;
    }
    const QTimeZone next = readLocalZone(source);
    QMutexLocker lock(&state.mutex);
    const bool changed = !state.read || state.zone.id() != next.id();
    state.zone = next;
    state.read = true;
    state.generation.fetch_add(1, std::memory_order_release);
    return changed;
}

void setZoneSource(std::function<QTimeZone()> source) {
    {
        QMutexLocker lock(&localZoneState().mutex);
        localZoneState().source = std::move(source);
    }
    refresh();
}

void followZoneChanges(const QString& zoneFile) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    {
        LocalZoneState& state = localZoneState();
        QMutexLocker lock(&state.mutex);
        state.following = true;
        if (state.followed.contains(zoneFile)) {
            return;
        }
        state.followed.insert(zoneFile);
    }
    new LocalZoneWatcher(zoneFile, application);
}

}  // namespace verdane::localTime

#include "local_time.moc"
