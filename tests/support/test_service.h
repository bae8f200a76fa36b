#pragma once
// Test fixture around tools/test_service: starts the service on a free port
// with a fresh CA, points VERDANE_CA_BUNDLE at that CA, and gives tests the
// control calls (scripts, request log, state, reset).
//
//   class GoalApiTest : public verdane::test::TestServiceTest {};
//   TEST_F(GoalApiTest, ...) {
//       service().script({.method = "GET", .path = "/api/goals",
//                         .envelope = verdane::test::Envelope{.data = verdane::Json::array()}});
//       ... service().requests() ...
//   }
#include "core/json/json.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>

class QProcess;

namespace verdane::test {

// The service's envelope. Every field is free JSON so tests can send malformed
// forms too (a code of "200" or 409.0, a missing field via `raw`).
struct Envelope {
    Json code = 200;
    Json message = "success";
    Json data = nullptr;
    Json errorCode = nullptr;

    Json toJson() const;
};

// A scripted answer for one route. Only `path` is required.
struct Script {
    QString method = "GET";
    QString path;              // as the client sends it; with '?' the query must match too
    std::optional<int> times;  // how many requests it answers, then it is gone; without, every one until reset()
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<Envelope> envelope;
    std::optional<QByteArray> body;  // raw bytes (HTML, broken JSON, ...) instead of an envelope
    std::optional<QByteArray> contentType;
    int delayMs = 0;                        // before the status line
    std::optional<qint64> stallAfterBytes;  // send this much body, then wait stallMs
    int stallMs = 0;
    std::optional<qint64> dropAfterBytes;  // send this much body, then close the connection
    bool gzip = false;
    std::optional<qint64> contentLength;  // declared length when it must differ from the body
    bool chunked = false;
    int chunkSize = 0;

    Json toJson() const;
};

struct RecordedPart {
    QString name;
    QString filename;
    QByteArray contentType;
    QByteArray content;
};

// One request as the service received it.
struct RecordedRequest {
    QString method;
    QString path;                          // as sent, still percent-encoded
    QString query;                         // raw, without '?'
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QList<RecordedPart> parts;

    // The value of a header by any spelling of its name; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The body parsed as JSON; throws std::runtime_error when it is not JSON.
    Json json() const;
};

class TestService {
public:
    TestService();
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // Starts the service and waits until it answers; throws std::runtime_error on failure.
    // Without a state directory it starts empty (reset); with one it takes up what it saved there.
    void start();
    // The state directory of the next starts (--state-dir); empty for none.
    void setStateDirectory(const QString& directory) { stateDirectory_ = directory; }
    // The port of the next starts; 0 (the default) for any free port.
    void setPort(int port) { requestedPort_ = port; }
    void stop();
    bool isRunning() const;

    QString baseUrl() const;                 // https://127.0.0.1:<port>
    QString url(const QString& path) const;  // baseUrl() + path
    int port() const { return port_; }
    QString caPath() const;  // the CA to trust; also in VERDANE_CA_BUNDLE

    void reset();
    void script(const Script& script);
    QList<RecordedRequest> requests() const;
    // Only the requests with that method and path.
    QList<RecordedRequest> requests(const QString& method, const QString& path) const;
    void setState(const QString& name, const Json& document);
    Json state(const QString& name) const;

    // Byte `index` of the body of GET /bytes/<n>.
    static char generatedByte(qint64 index) { return static_cast<char>('a' + index % 26); }

    // One control call (also of a feature's own control route, such as
    // "/__control/updates/manifest"); answers the envelope's data, throws when the call fails.
    Json control(const char* method, const QString& path, const QByteArray& body = {}) const;

private:

    std::unique_ptr<QTemporaryDir> directory_;
    std::unique_ptr<QProcess> process_;
    QString stateDirectory_;
    int requestedPort_ = 0;
    int port_ = 0;
};

// Base of a test suite that talks to the service: one service per suite,
// reset before every test.
class TestServiceTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    static TestService& service();

private:
    static TestService* service_;
};

}  // namespace verdane::test
