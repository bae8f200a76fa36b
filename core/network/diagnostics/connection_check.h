#pragma once
// The check the diagnostics page runs: resolve the service's host, open a
// plain TCP connection to it, fetch the diagnostic ping over our own HTTPS
// transport and compare the clocks. Each step leaves one event in the store
// and in the result. Needs no sign-in and sends no credentials.
#include "core/diagnostics/network_diagnostic.h"
#include "core/platform/api_config.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace verdane {

class DiagnosticStore;

struct ConnectionCheckOptions {
    ApiConfig config = ApiConfig::fromEnvironment();
    // The limit of the name look-up, of the TCP connection and of each phase of the ping.
    std::chrono::milliseconds stepTimeout{8000};
    // The device clock compared with the service's; the system clock unless given.
    std::function<QDateTime()> clock;
};

class ConnectionCheck {
public:
    // The clocks may differ by this much beyond the ping's own duration.
    static constexpr qint64 kClockToleranceMs = 300000;

    explicit ConnectionCheck(std::shared_ptr<DiagnosticStore> store, ConnectionCheckOptions options = {});

    // The events of the steps in order; an empty list at once while a run is in progress.
    QCoro::Task<QList<NetworkDiagnostic>> run();
    bool isRunning() const { return *running_; }

private:
    QCoro::Task<NetworkDiagnostic> lookUpName(QString host);
    QCoro::Task<NetworkDiagnostic> connectTcp(QString host, int port);
    QCoro::Task<QList<NetworkDiagnostic>> ping();
    QDateTime now() const;

    std::shared_ptr<DiagnosticStore> store_;
    ConnectionCheckOptions options_;
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};

}  // namespace verdane
