#pragma once
// The application's log of network and local-error events: at most 400
// sanitised events of at most 7 days, kept in one JSON file in the
// application-support folder, with the reports a user can hand to support and
// the count of recent connection failures behind the sign-in page's help offer.
#include "core/di/provider.h"
#include "core/diagnostics/diagnostic_environment.h"
#include "core/diagnostics/network_diagnostic.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class DiagnosticLogFile;
class DiagnosticLogTexts;

struct DiagnosticStoreOptions {
    // The API base address named in reports.
    QString apiBaseAddress;
    // The current local time, for ages of events and connection failures;
    // the system's when none is given.
    std::function<QDateTime()> clock;
    // The application-support folder; an empty text when none is available.
    std::function<QString()> supportFolder;
    // The installation facts of the reports; by default those of this process.
    std::function<DiagnosticEnvironmentInput()> environmentInput;
};

class DiagnosticStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximumEvents = 400;
    static constexpr qint64 kRetentionSeconds = 604800;
    static constexpr qint64 kConnectionHelpWindowSeconds = 300;
    static constexpr int kConnectionHelpFailures = 3;

    explicit DiagnosticStore(DiagnosticStoreOptions options = {});
    ~DiagnosticStore() override;

    // Prepares the environment and the log file and loads the stored events.
    // Runs once; later calls finish with the first. Never fails.
    QCoro::Task<> initialize();
    // Keeps a sanitised copy; an event the sanitiser refuses is dropped silently.
    void add(const NetworkDiagnostic& event);
    // Newest first, after dropping expired events.
    QList<NetworkDiagnostic> events();
    std::optional<NetworkDiagnostic> findById(const QString& id);
    // The full report as indented JSON text.
    QString exportReport();
    // The report of one error: the sanitised event when its details are
    // available, else only its reference.
    QString exportEvent(const NetworkDiagnostic& event, bool available, bool retainedWithOperation);
    // Forgets every event and connection failure and writes the empty log.
    QCoro::Task<> clear();

    bool shouldOfferConnectionHelp() const;
    // Time until the help offer lapses; nullopt while it is not offered.
    std::optional<std::chrono::milliseconds> connectionHelpRemaining() const;

    const DiagnosticEnvironment& environment() const { return environment_; }
    bool persistentLogAvailable() const { return persistentLogAvailable_; }
    bool damagedPreviousLog() const { return damagedPreviousLog_; }
    // The log file's path once initialisation found the folder; empty otherwise.
    QString logFilePath() const;

Q_SIGNALS:
    void changed();

private:
    struct ConnectionFailure {
        QDateTime at;
        QString id;
    };

    // The current time for ages (in UTC unless a clock is given) and, for reports, in local time.
    QDateTime now() const;
    QDateTime localNow() const;
    // Puts the events in time order, then drops the expired and the surplus.
    void prune();
    // The same for events already in time order.
    void dropExpiredAndSurplus();
    void countConnectionHealth(const NetworkDiagnostic& event);
    QList<ConnectionFailure> youngConnectionFailures() const;
    QFuture<void> scheduleWrite();
    void writeSoon();
    void notifyLater();
    Json reportHeader(Json maximumEvents, Json retentionDays);

    // The installation facts an event without its own takes, sanitised once.
    struct InstallationFacts {
        std::optional<QString> appVersion;
        std::optional<QString> buildNumber;
        std::optional<QString> platform;
        std::optional<QString> osVersion;
    };
    static InstallationFacts sanitizedFacts(const DiagnosticEnvironment& environment);

    DiagnosticStoreOptions options_;
    // Oldest first. Kept events never change: the log writer reads them
    // shared and keeps each one's text while it stays.
    QList<std::shared_ptr<const NetworkDiagnostic>> events_;
    QList<ConnectionFailure> connectionFailures_;
    DiagnosticEnvironment environment_;
    InstallationFacts facts_;
    std::shared_ptr<DiagnosticLogTexts> logTexts_;
    std::unique_ptr<DiagnosticLogFile> logFile_;
    std::optional<QFuture<void>> initialization_;
    bool persistentLogAvailable_ = false;
    bool damagedPreviousLog_ = false;
    bool notificationPending_ = false;
    bool writePending_ = false;
};

// The application's one store; start-up initialises it before the first page.
extern const Provider<DiagnosticStore> diagnosticStoreProvider;

}  // namespace verdane
