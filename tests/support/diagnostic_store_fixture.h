/*
 * Lets a test seed the log file, open a store over it, and read back what the store wrote. The
 * store and the helpers meet only at the file under `support`. Write a log before opening the
 * store that should load it, and close the store before judging its output.
 */
#pragma once
// A store over a temporary support folder with a clock the test moves.
#include "core/diagnostics/diagnostic_store.h"
#include "tests/support/async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace verdane::test {

class DiagnosticStoreFixture : public ::testing::Test {
protected:
    QTemporaryDir support;
    QDateTime now{QDate(2026, 12, 15), QTime(3, 0), Qt::UTC};

    // Both callbacks capture the fixture, so changing `now` also moves the clock of a store
    // already open, and no store may outlive the test.
    DiagnosticStoreOptions options() {
        return DiagnosticStoreOptions{.apiBaseAddress = QStringLiteral("https://api.example.com/api"),
                                      .clock = [this] { return now; },
                                      .supportFolder = [this] { return support.path(); }};
    }

    std::unique_ptr<DiagnosticStore> initializedStore() {
        auto store = std::make_unique<DiagnosticStore>(options());
        await(store->initialize());
        return store;
    }

    QString logPath() const { return support.filePath(QStringLiteral("network-diagnostics-v1/events.json")); }

    void writeLog(const QByteArray& bytes) const {
        // The folder may not exist yet when no store has run.
        QDir().mkpath(QFileInfo(logPath()).path());
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray logBytes() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Destroying a store waits for its queued writes.
    Json logAfterClosing(std::unique_ptr<DiagnosticStore>& store) {
        store.reset();
        // Parsing does not throw: a missing file reads as empty bytes and, like malformed text,
        // gives a discarded value.
        return Json::parse(logBytes().toStdString(), nullptr, false);
    }

    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    NetworkDiagnostic event(QDateTime at, QString code = QStringLiteral("OK")) const {
        return NetworkDiagnostic{.id = newId(),
                                 .at = std::move(at),
                                 .code = std::move(code),
                                 .method = QStringLiteral("GET"),
                                 .route = QStringLiteral("/api/goals/*")};
    }
};

}  // namespace verdane::test
