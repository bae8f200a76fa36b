/*
 * Checks the connection to the service in three steps and turns each outcome into a
 * NetworkDiagnostic. run awaits a name look-up, a plain TCP connection and an HTTPS ping in that
 * order, and a step reported as failed does not stop the next one. The first two steps time
 * themselves, and stepEvent passes their failures through classifyNetworkError so they get codes
 * from the same rules as HTTP failures; run then stores them. The ping's own event is stored by
 * the DiagnosticInterceptor on its client, so ping stores only the extra events it derives from
 * the answer. A shared flag keeps runs from overlapping.
 */
#include "core/network/diagnostics/connection_check.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/request_extra.h"
#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/network/diagnostics/network_error_classification.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/http/platform_client.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QUuid>
#include <qcorosignal.h>

#include <cerrno>
#include <cmath>

namespace verdane {
namespace {

// The look-up and TCP events carry this route too, although those steps send no HTTP request; the
// ping's own event gets its route from the interceptor.
const QString kPingRoute = QStringLiteral("/api/diagnostics/ping");

// Carries a name look-up's answer to the awaiting step.
class HostLookup : public QObject {
    Q_OBJECT
public:
    // Passing this as the context ties the callback to the object, so an answer that arrives after
    // the HostLookup is gone calls nothing.
    void start(const QString& host) {
        id_ = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) { Q_EMIT finished(info); });
    }
    void abort() const { QHostInfo::abortHostLookup(id_); }

Q_SIGNALS:
    void finished(const QHostInfo& info);

private:
    int id_ = -1;
};

// Announces once that a plain TCP connection was made or failed.
class TcpProbe : public QObject {
    Q_OBJECT
public:
    void start(const QString& host, int port) {
        // Success and failure end in the same signal, so the waiting step must read the socket's
        // state and error to tell them apart.
        connect(&socket, &QAbstractSocket::connected, this, &TcpProbe::settled);
        connect(&socket, &QAbstractSocket::errorOccurred, this, &TcpProbe::settled);
        socket.connectToHost(host, quint16(port));
    }
    QTcpSocket socket;

Q_SIGNALS:
    void settled();
};

// The outcome of one plain socket step: nothing on success, else the failure.
struct StepFailure {
    // Selects the failure kind in stepEvent: connectionTimeout when set, unknown otherwise.
    bool timedOut = false;
    QString message;
    std::optional<qint64> osCode;
};

// Qt reports its own enum instead of a system number, so three errors are mapped back to errno
// values for the event. The others yield nothing, which leaves the event without an OS code.
std::optional<qint64> osCodeOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return ECONNREFUSED;
        case QAbstractSocket::RemoteHostClosedError:
            return ECONNRESET;
        case QAbstractSocket::NetworkError:
            return ENETUNREACH;
        default:
            return std::nullopt;
    }
}

// bySocketError searches the text, so these fixed English wordings decide the code whatever
// language errorString is in. HostNotFoundError, for example, has no number from osCodeOf, yet
// "Failed host lookup" still leads to NET_DNS_FAILED.
QString messageOf(QAbstractSocket::SocketError error, const QString& errorString) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QStringLiteral("Connection refused");
        case QAbstractSocket::RemoteHostClosedError:
            return QStringLiteral("Connection reset by peer");
        case QAbstractSocket::HostNotFoundError:
            return QStringLiteral("Failed host lookup");
        default:
            return errorString;
    }
}

}  // namespace

ConnectionCheck::ConnectionCheck(std::shared_ptr<DiagnosticStore> store, ConnectionCheckOptions options)
    : store_(std::move(store)), options_(std::move(options)) {}

// Used only for the comparison with the service's time. Event times read the system clock
// directly, so a clock given in the options does not shift them.
QDateTime ConnectionCheck::now() const { return options_.clock ? options_.clock() : QDateTime::currentDateTimeUtc(); }

namespace {

NetworkDiagnostic stepEvent(const QString& method, qint64 elapsedMs, const std::optional<StepFailure>& failure) {
    NetworkDiagnostic event;
    event.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    event.at = QDateTime::currentDateTimeUtc();
    event.method = method;
    event.route = kPingRoute;
    event.elapsedMs = elapsedMs;
    event.responseSource = QStringLiteral("none");
    if (!failure) {
        event.code = QStringLiteral("OK");
        event.cause = QStringLiteral("none");
        return event;
    }
    // Classified as a failure of the HTTP client with an empty request.
    const std::exception_ptr error = std::make_exception_ptr(SocketException(failure->message, failure->osCode));
    // A step that hit our limit matches none of the socket rules, so its kind decides: the code
    // becomes NET_CONNECT_TIMEOUT, while the cause is "socket" because a SocketException is
    // attached.
    const HttpClientException asClientFailure(
        failure->timedOut ? HttpFailureKind::connectionTimeout : HttpFailureKind::unknown, HttpRequestOptions{},
        failure->message, error);
    const NetworkErrorClassification classified = classifyNetworkError(asClientFailure);
    event.code = classified.code;
    event.cause = classified.cause;
    event.osCode = classified.osCode;
    event.tlsReason = tlsFailureReason(error);
    return event;
}

}  // namespace

QCoro::Task<NetworkDiagnostic> ConnectionCheck::lookUpName(QString host) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::optional<StepFailure> failure;
    HostLookup lookup;
    // Listen first: an answer may come back before the first suspension.
    auto answered = qCoro(&lookup, &HostLookup::finished, options_.stepTimeout);
    lookup.start(host);
    const std::optional<QHostInfo> info = co_await std::move(answered);
    // An empty result means that stepTimeout ran out; aborting keeps the late answer from being
    // delivered.
    if (!info) {
        lookup.abort();
        failure = StepFailure{.timedOut = true, .message = QStringLiteral("Name look-up timed out")};
    } else if (info->error() != QHostInfo::NoError || info->addresses().isEmpty()) {
        // An answer that reports no error but lists no address counts as a failed look-up too.
        failure = StepFailure{.message = QStringLiteral("Failed host lookup")};
    }
    co_return stepEvent(QStringLiteral("DNS"), stopwatch.elapsed(), failure);
}

QCoro::Task<NetworkDiagnostic> ConnectionCheck::connectTcp(QString host, int port) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::optional<StepFailure> failure;
    TcpProbe probe;
    // As with the look-up, the wait is set up before the connection starts, so an error raised at
    // once is not missed.
    auto settled = qCoro(&probe, &TcpProbe::settled, options_.stepTimeout);
    probe.start(host, port);
    const bool answered = (co_await std::move(settled)).has_value();
    // Must be read before the abort below, which resets the socket.
    const QAbstractSocket::SocketError error = probe.socket.error();
    if (!answered) {
        failure = StepFailure{.timedOut = true, .message = QStringLiteral("Connection timed out")};
    } else if (probe.socket.state() != QAbstractSocket::ConnectedState) {
        // Qt can give up before stepTimeout fires; its own time-out is then treated like ours.
        failure = StepFailure{.timedOut = error == QAbstractSocket::SocketTimeoutError,
                              .message = messageOf(error, probe.socket.errorString()),
                              .osCode = osCodeOf(error)};
    }
    // Also ends a connection still under way when the limit fired.
    probe.socket.abort();
    co_return stepEvent(QStringLiteral("TCP"), stopwatch.elapsed(), failure);
}

QCoro::Task<QList<NetworkDiagnostic>> ConnectionCheck::ping() {
    QList<NetworkDiagnostic> results;
    HttpBaseOptions base;
    base.baseUrl = options_.config.apiBaseUrl();
    // The limit holds for each phase separately, so with 8000 ms the whole ping may take longer
    // than 8 seconds.
    const auto limit = std::chrono::duration_cast<HttpTimeout>(options_.stepTimeout);
    base.connectTimeout = limit;
    base.sendTimeout = limit;
    base.receiveTimeout = limit;
    base.maxAnswerBytes = options_.config.maxAnswerBytes();
    const std::shared_ptr<HttpClient> client = createPlatformClient(base);
    const auto diagnostics = std::make_shared<DiagnosticInterceptor>(store_);
    client->addInterceptor(diagnostics);
    // Has to run on every way out of the request, which is why the catch-all below calls it before
    // rethrowing.
    const auto cleanUp = [&] {
        client->removeInterceptor(diagnostics);
        client->close(true);
    };
    HttpOptions call;
    call.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    call.extra.insert(requestExtra::disableRetry, true);
    try {
        auto request = client->get(QStringLiteral("/diagnostics/ping"), {}, call);
        const HttpResponse response = co_await std::move(request);
        // The interceptor leaves its event in the request options that travel with the response.
        // Without that event nothing is added to the result.
        const std::optional<NetworkDiagnostic> own = recordedDiagnostic(response.requestOptions);
        const Json& body = response.json();
        // Each contains test precedes the access to its key, because a const object must not be
        // indexed with an absent key. A body such as
        // {"code":200,"data":{"serverTime":1700000000000}} passes.
        const bool wellFormed = body.is_object() && body.contains("code") && body["code"].is_number() &&
                                body["code"] == 200 && body.contains("data") && body["data"].is_object() &&
                                body["data"].contains("serverTime") && body["data"]["serverTime"].is_number();
        if (own && wellFormed) {
            results.append(*own);
            const qint64 device = now().toMSecsSinceEpoch();
            // serverTime counts milliseconds since the epoch and may have a fraction, which is
            // dropped: 1700000000000.9 becomes 1700000000000.
            const auto server = static_cast<qint64>(std::trunc(body["data"]["serverTime"].get<double>()));
            // The ping's duration widens the tolerance, as the answer was under way for part of
            // it. With 120 ms elapsed, a difference of 300120 ms passes and 300121 ms is reported.
            if (std::llabs(device - server) > own->elapsedMs + kClockToleranceMs) {
                NetworkDiagnostic clock;
                clock.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                clock.at = QDateTime::currentDateTimeUtc();
                clock.code = QStringLiteral("CLOCK_DIFFERENCE");
                clock.method = QStringLiteral("GET");
                clock.route = kPingRoute;
                clock.elapsedMs = own->elapsedMs;
                clock.serverId = own->serverId;
                clock.responseSource = own->responseSource;
                clock.cause = QStringLiteral("none");
                store_->add(clock);
                results.append(clock);
            }
        } else if (own) {
            NetworkDiagnostic invalid;
            // Keeps the ping's id, so this event and the interceptor's share one reference.
            invalid.id = own->id;
            invalid.at = QDateTime::currentDateTimeUtc();
            invalid.code = QStringLiteral("NET_RESPONSE_INVALID");
            invalid.method = QStringLiteral("GET");
            invalid.route = own->route;
            invalid.elapsedMs = own->elapsedMs;
            invalid.serverId = own->serverId;
            invalid.status = response.statusCode;
            invalid.cause = QStringLiteral("format");
            invalid.responseSource = own->responseSource;
            store_->add(invalid);
            results.append(invalid);
        }
    } catch (const HttpClientException& failure) {
        // This event was stored when it was recorded, so it is only added to the result.
        if (const std::optional<NetworkDiagnostic> own = recordedDiagnostic(failure.requestOptions())) {
            results.append(*own);
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    co_return results;
}

QCoro::Task<QList<NetworkDiagnostic>> ConnectionCheck::run() {
    if (*running_) {
        co_return {};
    }
    *running_ = true;
    // The guard below holds its own share of the flag, so clearing it does not depend on the
    // ConnectionCheck still existing. It clears on return and on an exception alike; otherwise one
    // run that threw would block all later ones.
    const std::shared_ptr<bool> running = running_;
    struct ClearOnExit {
        std::shared_ptr<bool> flag;
        ~ClearOnExit() { *flag = false; }
    } clearOnExit{running};

    const QString host = options_.config.apiOrigin().host;
    const int port = options_.config.apiOrigin().port;
    QList<NetworkDiagnostic> results;
    auto dns = lookUpName(host);
    NetworkDiagnostic resolved = co_await std::move(dns);
    store_->add(resolved);
    results.append(resolved);
    // Runs even after a failed look-up. The socket is given the host name, not the addresses found
    // above, so it resolves the name itself.
    auto tcp = connectTcp(host, port);
    NetworkDiagnostic connected = co_await std::move(tcp);
    store_->add(connected);
    results.append(connected);
    auto pinged = ping();
    // These events are already in the store, so unlike the two above they are not added again.
    results.append(co_await std::move(pinged));
    co_return results;
}

}  // namespace verdane

#include "connection_check.moc"
