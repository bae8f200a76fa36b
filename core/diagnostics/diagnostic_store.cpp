#include "core/diagnostics/diagnostic_store.h"

#include "core/di/guard.h"
#include "core/diagnostics/diagnostic_log_file.h"
#include "core/diagnostics/diagnostic_log_texts.h"
#include "core/platform/api_config.h"
#include "core/platform/app_folders.h"
#include "core/platform/local_time.h"

#include <QCoroFuture>
#include <QDir>
#include <QMetaMethod>
#include <QPromise>
#include <QTimer>

#include <algorithm>

namespace verdane {
namespace {

const QString kFolderName = QStringLiteral("network-diagnostics-v1");
// An added event reaches the file this long after the first add since the
// last write, together with every event added meanwhile: a burst of requests
// costs one copy and one serialisation of the log, not one per request.
constexpr int kWriteDelayMs = 250;
const QString kFileName = QStringLiteral("events.json");
const char* const kPrivacy =
    "No credentials, phone/email, content, raw exception, URL query, headers, device or account IDs. "
    "Export is user-initiated; no automatic upload.";
const char* const kOfflineRetentionPolicy =
    "Kept with the pending record until it is resolved, edited or removed; no automatic upload.";

const QStringList kCountedMethods{"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"};
const QStringList kUncountedRoutes{"/api/diagnostics/ping", "/api/auth/sessions/logout",
                                   "/api/auth/sessions/logout-all"};
const QStringList kTransportFailures{"NET_DNS_FAILED",           "NET_CONNECTION_FAILED",    "NET_CONNECTION_REFUSED",
                                     "NET_CONNECTION_RESET",     "NET_CONNECT_TIMEOUT",      "NET_SEND_TIMEOUT",
                                     "NET_RECEIVE_TIMEOUT",      "NET_RESPONSE_TIMEOUT",     "NET_TLS_HANDSHAKE",
                                     "NET_CERTIFICATE_REJECTED", "NET_TRANSPORT_UNAVAILABLE"};

QString dumpIndented(const Json& value) {
    return json::toQt(value.dump(2, ' ', false, Json::error_handler_t::replace));
}

Json eventsJson(const QList<std::shared_ptr<const NetworkDiagnostic>>& events) {
    Json array = Json::array();
    for (const auto& event : events) {
        array.push_back(event->toJson());
    }
    return array;
}

// Makes the folder and its parents; empty when that is not possible.
QString logFileIn(const QString& supportFolder) {
    if (supportFolder.isEmpty()) {
        return {};
    }
    const QString folder = QDir(supportFolder).filePath(kFolderName);
    if (!QDir().mkpath(folder)) {
        return {};
    }
    return QDir(folder).filePath(kFileName);
}

}  // namespace

DiagnosticStore::DiagnosticStore(DiagnosticStoreOptions options)
    : options_(std::move(options)), logTexts_(std::make_shared<DiagnosticLogTexts>()) {
    if (!options_.supportFolder) {
        options_.supportFolder = [] { return AppFolders::applicationSupport(); };
    }
    if (!options_.environmentInput) {
        options_.environmentInput = [api = options_.apiBaseAddress] { return currentDiagnosticEnvironmentInput(api); };
    }
}

// The log file waits for its queued writes as it closes.
DiagnosticStore::~DiagnosticStore() {
    if (writePending_ && logFile_) {
        scheduleWrite();
    }
}

// Ages only compare instants: the system clock's UTC time needs no zone conversion.
QDateTime DiagnosticStore::now() const { return options_.clock ? options_.clock() : QDateTime::currentDateTimeUtc(); }

QDateTime DiagnosticStore::localNow() const { return options_.clock ? options_.clock() : localTime::now(); }

DiagnosticStore::InstallationFacts DiagnosticStore::sanitizedFacts(const DiagnosticEnvironment& environment) {
    // The fields are checked one by one, so the facts pass the same checks in
    // any event with a usable id, code and time, here a made-up one.
    NetworkDiagnostic probe;
    probe.id = QStringLiteral("00000000-0000-4000-8000-000000000000");
    probe.at = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    probe.code = QStringLiteral("OK");
    probe.appVersion = environmentValue(environment, QStringLiteral("appVersion"));
    probe.buildNumber = environmentValue(environment, QStringLiteral("buildNumber"));
    probe.platform = environmentValue(environment, QStringLiteral("platform"));
    probe.osVersion = environmentValue(environment, QStringLiteral("osVersion"));
    const std::optional<NetworkDiagnostic> checked = probe.sanitized();
    if (!checked) {
        return {};
    }
    return {checked->appVersion, checked->buildNumber, checked->platform, checked->osVersion};
}

QString DiagnosticStore::logFilePath() const { return logFile_ ? logFile_->path() : QString(); }

QCoro::Task<> DiagnosticStore::initialize() {
    if (initialization_) {
        QFuture<void> first = *initialization_;
        co_await first;
        co_return;
    }
    QPromise<void> finished;
    finished.start();
    initialization_ = finished.future();
    const auto guard = guardOf(this);

    environment_ = buildDiagnosticEnvironment(options_.environmentInput());
    facts_ = sanitizedFacts(environment_);
    const QString path = logFileIn(options_.supportFolder());
    if (!path.isEmpty()) {
        // Adds during the read stay in memory; the file is used once loaded.
        auto file = std::make_unique<DiagnosticLogFile>(path);
        auto pendingStored = file->read();
        const DiagnosticLogRead stored = co_await std::move(pendingStored);
        if (!guard) {
            co_return;
        }
        QList<std::shared_ptr<const NetworkDiagnostic>> loaded;
        const auto readable = std::min<std::size_t>(stored.elements.size(), kMaximumEvents);
        for (std::size_t i = 0; i < readable; ++i) {
            if (auto event = NetworkDiagnostic::fromJson(stored.elements[i])) {
                loaded.append(std::make_shared<const NetworkDiagnostic>(std::move(*event)));
            }
        }
        logFile_ = std::move(file);
        damagedPreviousLog_ = stored.damaged;
        // The file is written again only when it no longer says what is kept:
        // it was damaged or held unreadable or surplus events, events came
        // during the read, or some have expired since. A start that changes
        // nothing writes nothing, so the first page does not wait for a write.
        const qsizetype addedDuringRead = events_.size();
        events_ = loaded + events_;
        prune();
        const bool rewrite = stored.damaged || addedDuringRead > 0 ||
                             loaded.size() != qsizetype(stored.elements.size()) || events_.size() != loaded.size();
        persistentLogAvailable_ = true;
        if (rewrite) {
            auto writing = scheduleWrite();
            co_await std::move(writing);
            if (!guard) {
                co_return;
            }
        }
    }
    finished.finish();
    Q_EMIT changed();
}

void DiagnosticStore::add(const NetworkDiagnostic& event) {
    std::optional<NetworkDiagnostic> kept = event.sanitized();
    if (!kept) {
        return;
    }
    // Each field is sanitised alone, so filling in the facts, already
    // sanitised, gives what sanitising the filled event would.
    const auto fill = [](std::optional<QString>& field, const std::optional<QString>& fact, bool given) {
        if (!given) {
            field = fact;
        }
    };
    fill(kept->appVersion, facts_.appVersion, event.appVersion.has_value());
    fill(kept->buildNumber, facts_.buildNumber, event.buildNumber.has_value());
    fill(kept->platform, facts_.platform, event.platform.has_value());
    fill(kept->osVersion, facts_.osVersion, event.osVersion.has_value());
    countConnectionHealth(*kept);
    // The list is in time order after every prune; an event not older than
    // the last one keeps it so, and the order need not be checked again.
    const bool inOrder = events_.isEmpty() || !(kept->at < events_.constLast()->at);
    events_.append(std::make_shared<const NetworkDiagnostic>(std::move(*kept)));
    if (inOrder) {
        dropExpiredAndSurplus();
    } else {
        prune();
    }
    if (logFile_) {
        writeSoon();
    }
    notifyLater();
}

QList<NetworkDiagnostic> DiagnosticStore::events() {
    prune();
    QList<NetworkDiagnostic> newestFirst;
    newestFirst.reserve(events_.size());
    for (auto event = events_.crbegin(); event != events_.crend(); ++event) {
        newestFirst.append(**event);
    }
    return newestFirst;
}

std::optional<NetworkDiagnostic> DiagnosticStore::findById(const QString& id) {
    prune();
    for (auto event = events_.crbegin(); event != events_.crend(); ++event) {
        if ((*event)->id == id) {
            return **event;
        }
    }
    return std::nullopt;
}

void DiagnosticStore::prune() {
    const auto byTime = [](const std::shared_ptr<const NetworkDiagnostic>& a,
                           const std::shared_ptr<const NetworkDiagnostic>& b) { return a->at < b->at; };
    // Events mostly arrive in time order; the const walks leave a shared list shared.
    if (!std::is_sorted(events_.cbegin(), events_.cend(), byTime)) {
        std::stable_sort(events_.begin(), events_.end(), byTime);
    }
    dropExpiredAndSurplus();
}

void DiagnosticStore::dropExpiredAndSurplus() {
    const QDateTime oldestKept = now().addSecs(-kRetentionSeconds);
    const auto firstKept =
        std::find_if(events_.cbegin(), events_.cend(), [&](const auto& event) { return !(event->at < oldestKept); });
    const qsizetype expired = firstKept - events_.cbegin();
    const qsizetype dropped = std::max(expired, events_.size() - qsizetype{kMaximumEvents});
    if (dropped > 0) {
        events_.remove(0, dropped);
    }
}

void DiagnosticStore::countConnectionHealth(const NetworkDiagnostic& event) {
    if (!kCountedMethods.contains(event.method) || !event.route.startsWith(QLatin1String("/api/")) ||
        kUncountedRoutes.contains(event.route)) {
        return;
    }
    if (event.responseSource == QLatin1String("local") || event.code == QLatin1String("REQUEST_CANCELLED")) {
        return;
    }
    if (event.status || event.code == QLatin1String("OK")) {
        connectionFailures_.clear();
        return;
    }
    if (!kTransportFailures.contains(event.code)) {
        return;
    }
    connectionFailures_ = youngConnectionFailures();
    for (const ConnectionFailure& failure : connectionFailures_) {
        if (failure.id == event.id) {
            return;
        }
    }
    connectionFailures_.append({now(), event.id});
    if (connectionFailures_.size() > kConnectionHelpFailures) {
        connectionFailures_.removeFirst();
    }
}

QList<DiagnosticStore::ConnectionFailure> DiagnosticStore::youngConnectionFailures() const {
    const QDateTime current = now();
    QList<ConnectionFailure> young;
    for (const ConnectionFailure& failure : connectionFailures_) {
        if (failure.at.secsTo(current) < kConnectionHelpWindowSeconds) {
            young.append(failure);
        }
    }
    return young;
}

bool DiagnosticStore::shouldOfferConnectionHelp() const {
    return youngConnectionFailures().size() >= kConnectionHelpFailures;
}

std::optional<std::chrono::milliseconds> DiagnosticStore::connectionHelpRemaining() const {
    const QList<ConnectionFailure> young = youngConnectionFailures();
    if (young.size() < kConnectionHelpFailures) {
        return std::nullopt;
    }
    const qint64 ageMs = young.first().at.msecsTo(now());
    return std::chrono::milliseconds(kConnectionHelpWindowSeconds * 1000 - ageMs);
}

QFuture<void> DiagnosticStore::scheduleWrite() {
    prune();
    // A shared copy of the events, put into text on the log's own thread.
    auto bytes = [events = events_, texts = logTexts_] { return texts->logOf(events); };
    const auto guard = guardOf(this);
    return logFile_->write(std::move(bytes)).then(this, [guard](bool written) {
        if (guard) {
            guard->persistentLogAvailable_ = written;
        }
    });
}

void DiagnosticStore::writeSoon() {
    if (writePending_) {
        return;
    }
    writePending_ = true;
    QTimer::singleShot(kWriteDelayMs, this, [this] {
        writePending_ = false;
        scheduleWrite();
    });
}

// Only a listener is told, once per turn of the event loop; one that
// connects later reads the events as they are by then.
void DiagnosticStore::notifyLater() {
    if (notificationPending_ || !isSignalConnected(QMetaMethod::fromSignal(&DiagnosticStore::changed))) {
        return;
    }
    notificationPending_ = true;
    QTimer::singleShot(0, this, [this] {
        notificationPending_ = false;
        Q_EMIT changed();
    });
}

QCoro::Task<> DiagnosticStore::clear() {
    events_.clear();
    connectionFailures_.clear();
    damagedPreviousLog_ = false;
    if (logFile_) {
        const auto guard = guardOf(this);
        auto writing = scheduleWrite();
        co_await std::move(writing);
        if (!guard) {
            co_return;
        }
    }
    Q_EMIT changed();
}

Json DiagnosticStore::reportHeader(Json maximumEvents, Json retentionDays) {
    const QDateTime current = localNow();
    Json environment = Json::object();
    for (const auto& [key, value] : environment_) {
        environment[json::toStd(key)] = json::toStd(value);
    }
    Json report = Json::object();
    report["schemaVersion"] = 1;
    report["exportedAt"] = json::toStd(isoUtc(current));
    report["timezoneOffsetMinutes"] = current.offsetFromUtc() / 60;
    report["environment"] = std::move(environment);
    report["persistentLogAvailable"] = persistentLogAvailable_;
    report["damagedPreviousLog"] = damagedPreviousLog_;
    report["maximumEvents"] = std::move(maximumEvents);
    report["retentionDays"] = std::move(retentionDays);
    report["privacy"] = kPrivacy;
    return report;
}

QString DiagnosticStore::exportReport() {
    prune();
    Json report = reportHeader(kMaximumEvents, kRetentionSeconds / 86400);
    report["events"] = eventsJson(events_);
    return dumpIndented(report);
}

QString DiagnosticStore::exportEvent(const NetworkDiagnostic& event, bool available, bool retainedWithOperation) {
    const std::optional<NetworkDiagnostic> sanitized = event.sanitized();
    Json report =
        retainedWithOperation ? reportHeader(1, nullptr) : reportHeader(kMaximumEvents, kRetentionSeconds / 86400);
    report["reportKind"] = "single-error";
    if (retainedWithOperation) {
        report["reportSource"] = "offline-operation";
        report["retentionPolicy"] = kOfflineRetentionPolicy;
    }
    const bool detailsAvailable = available && sanitized.has_value();
    report["eventDetailsAvailable"] = detailsAvailable;
    if (!available && sanitized) {
        report["reference"] = Json{{"id", json::toStd(sanitized->id)}, {"code", json::toStd(sanitized->code)}};
    }
    report["events"] = detailsAvailable ? Json::array({sanitized->toJson()}) : Json::array();
    return dumpIndented(report);
}

const Provider<DiagnosticStore> diagnosticStoreProvider{
    "diagnosticStoreProvider", [](Ref&) {
        DiagnosticStoreOptions options;
        options.apiBaseAddress = ApiConfig::fromEnvironment().apiBaseUrl();
        return std::make_shared<DiagnosticStore>(std::move(options));
    }};

}  // namespace verdane
