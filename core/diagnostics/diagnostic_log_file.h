#pragma once
// The diagnostics log on disk: one JSON array, read once at start and
// replaced whole on every write. All file work runs on one worker thread, so
// writes never overlap and land in the order they were scheduled; a write
// scheduled while another waits to start joins it and writes the newer bytes.
// The bytes are made on that thread too, only for the write that runs.
#include "core/json/json.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

namespace verdane {

struct DiagnosticLogRead {
    bool damaged = false;  // too long, unreadable, not JSON or not an array
    Json elements = Json::array();
};

class DiagnosticLogFile {
public:
    static constexpr qint64 kMaximumBytes = 1048576;

    explicit DiagnosticLogFile(QString path);
    ~DiagnosticLogFile();
    DiagnosticLogFile(const DiagnosticLogFile&) = delete;
    DiagnosticLogFile& operator=(const DiagnosticLogFile&) = delete;

    const QString& path() const { return path_; }
    // A missing file reads as an empty, undamaged log.
    QFuture<DiagnosticLogRead> read();
    using Bytes = std::function<QByteArray()>;
    // True when the bytes `make` gives (at most kMaximumBytes) replaced the file.
    QFuture<bool> write(Bytes make);

private:
    struct Pending;
    QString path_;
    std::unique_ptr<QThreadPool> worker_;
    std::shared_ptr<Pending> pending_;
};

}  // namespace verdane
