/*
 * Reads and replaces a size-limited JSON log on a pool of one thread, handing results back as
 * futures. Callers and the worker share one pending slot under a mutex: a write fills it, its task
 * empties it on starting, and a write arriving in between only swaps the function that makes the
 * bytes. Destruction waits for the queue.
 */
#include "core/diagnostics/diagnostic_log_file.h"

#include "core/storage/atomic_file_write.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

namespace verdane {

struct DiagnosticLogFile::Pending {
    QMutex mutex;
    std::optional<DiagnosticLogFile::Bytes> bytes;  // set while a write waits to start
    QFuture<bool> future;                           // that waiting write
};

namespace {

DiagnosticLogRead readLog(const QString& path) {
    DiagnosticLogRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        return result;
    }
    QFile file(path);
    if (info.size() > DiagnosticLogFile::kMaximumBytes || !file.open(QIODevice::ReadOnly)) {
        result.damaged = true;
        return result;
    }
    // One byte past the limit is requested, so a file that grew after the size check is still
    // caught.
    const QByteArray bytes = file.read(DiagnosticLogFile::kMaximumBytes + 1);
    if (bytes.size() > DiagnosticLogFile::kMaximumBytes) {
        result.damaged = true;
        return result;
    }
    // The parser rejects malformed UTF-8 as well as malformed JSON.
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded() || !value.is_array()) {
        result.damaged = true;
        return result;
    }
    result.elements = std::move(value);
    return result;
}

bool writeLog(const QString& path, const QByteArray& bytes) {
    if (bytes.size() > DiagnosticLogFile::kMaximumBytes) {
        return false;
    }
    return !writeFileAtomically(path, bytes);
}

}  // namespace

DiagnosticLogFile::DiagnosticLogFile(QString path)
    : path_(std::move(path)), worker_(std::make_unique<QThreadPool>()), pending_(std::make_shared<Pending>()) {
    worker_->setMaxThreadCount(1);
}

// Waits for the writes still queued, so the file ends with the newest state.
DiagnosticLogFile::~DiagnosticLogFile() { worker_->waitForDone(); }

QFuture<DiagnosticLogRead> DiagnosticLogFile::read() {
    return QtConcurrent::run(worker_.get(), [path = path_] { return readLog(path); });
}

QFuture<bool> DiagnosticLogFile::write(Bytes make) {
    QMutexLocker lock(&pending_->mutex);
    // If A is running and B waits, C replaces B's function and gets B's future; B's bytes are
    // never made.
    if (pending_->bytes) {
        pending_->bytes = std::move(make);
        return pending_->future;
    }
    pending_->bytes = std::move(make);
    // The lock is still held here, so a task that starts at once cannot empty the slot before its
    // future is stored.
    pending_->future = QtConcurrent::run(worker_.get(), [path = path_, pending = pending_] {
        Bytes latest;
        {
            // Emptying the slot makes the next write schedule its own task. latest() runs after
            // this lock is released, so making the bytes does not block callers of write.
            QMutexLocker taking(&pending->mutex);
            latest = std::move(*pending->bytes);
            pending->bytes.reset();
        }
        return writeLog(path, latest());
    });
    return pending_->future;
}

}  // namespace verdane
