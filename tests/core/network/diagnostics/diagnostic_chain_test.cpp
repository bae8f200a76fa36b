// Diagnostics through ApiClient's real chain: the adapter, the worker, the
// native library and the local test service over HTTPS.
#include "core/network/diagnostics/diagnostic_interceptor.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/support/qt_printers.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// A loopback port that was free a moment ago and has no listener now.
int closedLoopbackPort() {
    // Binds with port 0, which asks the system for a free port, reads the choice back and closes
    // the socket. As listen is never called, nothing accepts connections on that port.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the structure leaves sin_port at 0, the value that makes bind pick a port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Goes in as the size of the buffer and comes back as the size written, so it has to be set
    // before getsockname.
    socklen_t length = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    // The port is stored in network byte order and must be converted before it is used in an
    // address.
    return ntohs(address.sin_port);
}

// Every Qt log message while alive.
class LogCapture {
public:
    // Installing a handler returns the one it replaces, which is kept for the destructor. The list
    // outlives each capture, so it is emptied here to drop messages of an earlier one.
    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::keep)) { messages().clear(); }
    // Puts the earlier handler back; without this, later tests would go on writing into the list.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function as handler and hands it no object to store into.
    static QStringList& messages() {
        static QStringList kept;
        return kept;
    }

private:
    // Only collects: while a capture is alive, messages are not passed on to the previous handler.
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; }
    QtMessageHandler previous_;
};

// Runs a real ApiClient against the local service, with a DiagnosticStore the tests can read.
// Preferences and diagnostics live in separate temporary folders, so a scan of the support folder
// finds only what the store wrote.
class DiagnosticChainTest : public TestServiceTest {
protected:
    // The base class goes first because the store needs the service's address, and the store is
    // initialized before a client that records into it exists.
    void SetUp() override {
        TestServiceTest::SetUp();
        preferences = await(PreferencesStore::open(folder.filePath(QStringLiteral("shared_preferences.json"))));
        store = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.apiBaseAddress = service().url(QStringLiteral("/api")),
                                   .supportFolder = [this] { return support.path(); }});
        await(store->initialize());
        api = clientAt(service().port());
    }

    // Retries wait no time here.
    std::unique_ptr<ApiClient> clientAt(int port) {
        // Only the port varies, so the same setup serves both the running service and a port with
        // no listener.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), port};
        ApiClient::Settings settings{.config = ApiConfig(origin, origin),
                                     .retryDelay = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }};
        // Every client shares ownership of the store, so the store closes only after each client
        // built here has gone.
        return std::make_unique<ApiClient>(std::make_shared<SharedPreferencesStorageService>(preferences),
                                           std::make_shared<NetworkAvailability>(), store, std::move(settings));
    }

    // The failure the caller of ApiClient sees; null when the request succeeded.
    static std::exception_ptr shownFailure(QCoro::Task<HttpResponse> request) {
        // Catches AppException alone; a failure of another type reaching the caller would break
        // out and fail the test.
        try {
            await(std::move(request));
        } catch (const AppException&) {
            // Kept as a pointer so that a test can first look at what the service received and
            // rethrow the failure afterwards.
            return std::current_exception();
        }
        return nullptr;
    }

    // Every file the store left in the support folder, once its writes are done.
    QByteArray supportFilesAfterClosing() {
        // The client owns a share of the store, so it has to go first or the next line would not
        // release the last one. Both members are null afterwards, so events and reports must be
        // fetched before this call.
        api.reset();
        store.reset();  // the last owner waits for the queued writes
        QByteArray all;
        QDirIterator files(support.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                all += file.readAll();
            }
        }
        return all;
    }

    // Members are destroyed in reverse order: client and store go before the temporary folders, so
    // queued writes still find their folder.
    QTemporaryDir folder;
    QTemporaryDir support;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<DiagnosticStore> store;
    std::unique_ptr<ApiClient> api;
};

TEST_F(DiagnosticChainTest, AnswerIsRecordedUnderTheIdTheServiceReceived) {
    const QByteArray serverId = "9b2f6e1c-0d5e-4c7a-8b1f-2a3c4d5e6f70";
    service().script({.method = "GET",
                      .path = "/api/goals/17",
                      .headers = {{"x-request-id", serverId}},
                      .envelope = Envelope{.data = Json::object()}});
    HttpOptions options;
    // An id chosen by the caller must not survive: the header that arrives is compared with the
    // event's id further down.
    options.headers.set(QStringLiteral("x-client-request-id"), QStringLiteral("chosen-by-caller"));
    const HttpResponse response = await(api->get(QStringLiteral("/goals/17"), {}, options));

    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(response.requestOptions);
    ASSERT_TRUE(event.has_value());
    const QList<RecordedRequest> received = service().requests(QStringLiteral("GET"), QStringLiteral("/api/goals/17"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].header("x-client-request-id"), event->id.toUtf8());
    EXPECT_EQ(event->code, QStringLiteral("OK"));
    EXPECT_EQ(event->status, 200);
    // A well-formed x-request-id from the service is kept beside the client's own id, and the
    // source is then "backend".
    EXPECT_EQ(event->serverId, QString::fromLatin1(serverId));
    EXPECT_EQ(event->responseSource, QStringLiteral("backend"));
    // The 17 is replaced by a star, so the route tells which endpoint was called but not which
    // goal.
    EXPECT_EQ(event->route, QStringLiteral("/api/goals/*"));
    EXPECT_TRUE(store->findById(event->id).has_value());
}

TEST_F(DiagnosticChainTest, RefusedSignInEndsWithTheReferenceTheServiceReceived) {
    service().script({.method = "POST",
                      .path = "/api/auth/login",
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "密码不正确", .errorCode = "PASSWORD_WRONG"}});
    const std::exception_ptr shown =
        shownFailure(api->post(QStringLiteral("/auth/login"), Json{{"phone", "13800138000"}, {"password", "x"}}));

    const QList<RecordedRequest> received =
        service().requests(QStringLiteral("POST"), QStringLiteral("/api/auth/login"));
    ASSERT_EQ(received.size(), 1);
    // Taken from what the service received, which ties the reference shown to the user to the
    // request that really travelled.
    const QString id = QString::fromUtf8(received[0].header("x-client-request-id"));
    ASSERT_TRUE(shown);
    try {
        std::rethrow_exception(shown);
    } catch (const ServerException& e) {
        // The whole text is fixed: the service's message, a line break, then the error code and id
        // in brackets, as in "密码不正确\n[PASSWORD_WRONG · id]".
        EXPECT_EQ(e.message(), QStringLiteral("密码不正确\n[PASSWORD_WRONG \u00B7 ") + id + QLatin1Char(']'));
        EXPECT_EQ(e.code(), 401);
        EXPECT_EQ(e.errorCode(), QStringLiteral("PASSWORD_WRONG"));
    } catch (...) {
        ADD_FAILURE() << "not a ServerException";
    }
    const QList<NetworkDiagnostic> events = store->events();
    // One event means that the 401 was not tried again.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().id, id);
    // The event says only that the service refused, while the exception and its reference name
    // PASSWORD_WRONG.
    EXPECT_EQ(events.first().code, QStringLiteral("BUSINESS_ERROR"));
    EXPECT_EQ(events.first().route, QStringLiteral("/api/auth/login"));
}

// Secrets in headers, paths, queries and bodies of requests that succeed and
// fail, and echoed back by the service, reach neither the events, the
// exported reports, the files in the support folder nor the Qt log.
TEST_F(DiagnosticChainTest, SecretsNeverReachEventsReportsOrLogs) {
    const QByteArray token = "eyJhbGciOiJIUzI1NiJ9.dG9rZW4tNzc0MQ.c2lnbmF0dXJl";
    const QByteArray cookie = "sess-7f3a9c21d4";
    const QByteArray password = "hunter2-Quokka";
    const QByteArray phone = "13800138000";
    const QByteArray apiKey = "sk_live_51HqLrKp";
    const QByteArray nickname = "Xiaoming-Secret-Nick";
    const QList<QByteArray> secrets{token, cookie, password, phone, apiKey, nickname};

    // Installed before the first request and alive to the end, so it also catches what is logged
    // while the client and the store close.
    LogCapture log;
    HttpOptions signedIn;
    signedIn.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromLatin1(token));
    signedIn.headers.set(QStringLiteral("Cookie"), QStringLiteral("session=") + QString::fromLatin1(cookie));
    signedIn.headers.set(QStringLiteral("X-Api-Key"), QString::fromLatin1(apiKey));
    // Appended to most of the requests below, so the token and the phone number travel in
    // addresses as well as in headers and bodies.
    const QString query =
        QStringLiteral("?token=%1&phone=%2").arg(QString::fromLatin1(token), QString::fromLatin1(phone));

    // Succeeds; the service's own id is not an id and must be dropped too.
    service().script({.method = "GET",
                      .path = QStringLiteral("/api/goals/") + QString::fromLatin1(phone),
                      .headers = {{"x-request-id", token}},
                      .envelope = Envelope{.data = Json{{"owner", phone.toStdString()}}}});
    EXPECT_FALSE(shownFailure(api->get(QStringLiteral("/goals/") + QString::fromLatin1(phone) + query, {}, signedIn)));

    // Refused, with the credentials echoed in the message and data.
    service().script({.method = "POST",
                      .path = "/api/auth/login",
                      .status = 401,
                      .envelope = Envelope{.code = 401,
                                           .message = (phone + " 的密码 " + password + " 不正确").toStdString(),
                                           .data = Json{{"token", token.toStdString()}},
                                           .errorCode = "PASSWORD_WRONG"}});
    EXPECT_TRUE(
        shownFailure(api->post(QStringLiteral("/auth/login") + query,
                               Json{{"phone", phone.toStdString()}, {"password", password.toStdString()}}, signedIn)));

    // A server failure whose error code is itself secret text.
    service().script(
        {.method = "PATCH",
         .path = "/api/users/me",
         .status = 500,
         .envelope = Envelope{.code = 500, .message = nickname.toStdString(), .errorCode = apiKey.toStdString()}});
    EXPECT_TRUE(
        shownFailure(api->patch(QStringLiteral("/users/me"), Json{{"nickname", nickname.toStdString()}}, signedIn)));

    // A page instead of JSON, repeating what it was sent.
    service().script({.method = "GET",
                      .path = "/api/goals",
                      .body = "<html>" + token + " " + cookie + "</html>",
                      .contentType = QByteArray("text/html")});
    // The result is ignored on purpose: what matters here is only what gets recorded about a page
    // that repeats the credentials.
    shownFailure(api->get(QStringLiteral("/goals") + query, {}, signedIn));

    // No answer at all (retried).
    std::unique_ptr<ApiClient> unreachable = clientAt(closedLoopbackPort());
    EXPECT_TRUE(
        shownFailure(unreachable->get(QStringLiteral("/goals/") + QString::fromLatin1(phone) + query, {}, signedIn)));

    // The secrets did travel: the service saw them.
    const QList<RecordedRequest> logins = service().requests(QStringLiteral("POST"), QStringLiteral("/api/auth/login"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].header("authorization"), "Bearer " + token);
    EXPECT_TRUE(logins[0].body.contains(password));

    const QList<NetworkDiagnostic> events = store->events();
    ASSERT_EQ(events.size(), 8);  // four answered requests, one unreachable one tried four times
    // Collected while the store is still open, since closing it below is the only way to be sure
    // its files are complete.
    QStringList texts{store->exportReport()};
    for (const NetworkDiagnostic& event : events) {
        texts << QString::fromStdString(event.toJson().dump());
        // Exports each event with both settings of the last flag, so neither form of the report
        // may leak.
        texts << store->exportEvent(event, true, false) << store->exportEvent(event, true, true);
    }
    unreachable.reset();  // it shares the store, whose last owner waits for the writes
    const QByteArray files = supportFilesAfterClosing();
    // Guards the search below: with no files, or files without events, it would find no secret and
    // prove nothing.
    ASSERT_TRUE(files.contains(events.first().id.toUtf8())) << "the log file holds the events";
    for (const QByteArray& secret : secrets) {
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QString::fromLatin1(secret)))
                << secret.constData() << " in " << text.toStdString();
        }
        EXPECT_FALSE(files.contains(secret)) << secret.constData() << " in the support folder";
        for (const QString& message : LogCapture::messages()) {
            EXPECT_FALSE(message.contains(QString::fromLatin1(secret))) << secret.constData() << " logged";
        }
    }
}

TEST_F(DiagnosticChainTest, UnreachableServiceIsAConnectionFailureOnEveryAttempt) {
    // Replaces the fixture's client but keeps its store, so the events still arrive where the test
    // reads them.
    api = clientAt(closedLoopbackPort());

    const std::exception_ptr shown = shownFailure(api->get(QStringLiteral("/goals")));
    EXPECT_THROW(std::rethrow_exception(shown), NetworkException);
    const QList<NetworkDiagnostic> events = store->events();
    ASSERT_EQ(events.size(), 4);  // the first attempt and three retries
    // Each attempt leaves its own event, and all must agree on cause and phase; a retry must not
    // be recorded as something else.
    for (const NetworkDiagnostic& event : events) {
        EXPECT_EQ(event.code, QStringLiteral("NET_CONNECTION_FAILED"));
        EXPECT_EQ(event.cause, QStringLiteral("socket"));
        EXPECT_EQ(event.osCode, 12029);
        EXPECT_EQ(event.transportPhase, QStringLiteral("connect"));
        EXPECT_EQ(event.responseSource, QStringLiteral("none"));
    }
}

TEST_F(DiagnosticChainTest, PageInsteadOfJsonIsAnInvalidResponse) {
    service().script({.method = "GET",
                      .path = "/api/goals",
                      .body = QByteArray("<html>gateway</html>"),
                      .contentType = QByteArray("text/html")});
    // Awaited directly because the client returns such a page without throwing; only the recorded
    // event marks it as invalid.
    const HttpResponse response = await(api->get(QStringLiteral("/goals")));
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(response.requestOptions);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->code, QStringLiteral("NET_RESPONSE_INVALID"));
    // Something answered over HTTP, but without an id that would show the service itself did, so
    // the source is not "backend".
    EXPECT_EQ(event->responseSource, QStringLiteral("http"));
}

}  // namespace
}  // namespace verdane::test
