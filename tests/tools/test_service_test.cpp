// The local test service over real HTTPS, seen by a plain libcurl client
// that verifies the service's certificate.
#include "tests/support/test_service.h"
#include "tests/tools/curl_client.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace verdane::test {
namespace {

// Builds the expected bytes from the service's own generatedByte(), where a byte depends on its
// offset alone. A shorter result is therefore a prefix of a longer one.
QByteArray generated(qint64 size) {
    QByteArray out;
    for (qint64 i = 0; i < size; ++i) {
        out.append(TestService::generatedByte(i));
    }
    return out;
}

class TestServiceWireTest : public TestServiceTest {};

struct EnvelopeCase {
    const char* name;
    Script script;
    long status;
    QByteArray body;
    // Empty means the header is not checked, as for the 204 answer.
    QByteArray contentType;
};

TEST_F(TestServiceWireTest, AnswersScriptedEnvelopesAndBodiesByteForByte) {
    // The fields left out of an Envelope show its defaults: code 200, message success, and null
    // for data and errorCode. The bodies are compared as text, so key order, spacing and the type
    // of code all count: "200" stays a string and 409.0 stays a real number.
    const QList<EnvelopeCase> cases = {
        {"success",
         {.path = "/api/goals", .envelope = Envelope{.data = Json{{"id", 7}, {"name", "a"}}}},
         200,
         R"({"code":200,"message":"success","data":{"id":7,"name":"a"},"errorCode":null})",
         "application/json; charset=utf-8"},
        {"failure inside HTTP 200",
         {.path = "/api/goals",
          .envelope = Envelope{.code = 409, .message = "冲突", .data = Json{{"v", 2}}, .errorCode = "GOAL_CONFLICT"}},
         200,
         R"({"code":409,"message":"冲突","data":{"v":2},"errorCode":"GOAL_CONFLICT"})",
         "application/json; charset=utf-8"},
        {"code as text",
         {.path = "/api/goals", .envelope = Envelope{.code = "200"}},
         200,
         R"({"code":"200","message":"success","data":null,"errorCode":null})",
         "application/json; charset=utf-8"},
        {"code as real",
         {.path = "/api/goals", .status = 409, .envelope = Envelope{.code = 409.0}},
         409,
         R"({"code":409.0,"message":"success","data":null,"errorCode":null})",
         "application/json; charset=utf-8"},
        {"HTML from a proxy",
         {.path = "/api/goals",
          .status = 503,
          .body = "<html><body>Service Unavailable</body></html>",
          .contentType = "text/html"},
         503,
         "<html><body>Service Unavailable</body></html>",
         "text/html"},
        {"empty answer", {.method = "DELETE", .path = "/api/goals/1", .status = 204}, 204, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases script the same path, and a script without a count answers until a reset,
        // so the first one would otherwise answer for the later ones.
        service().reset();
        service().script(c.script);
        const auto result = curlFetch(service().url(c.script.path), {.method = c.script.method.toUtf8()});
        ASSERT_EQ(result.code, CURLE_OK) << curl_easy_strerror(result.code);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body);
        // An answer without content has no type to compare.
        if (!c.contentType.isEmpty()) {
            EXPECT_EQ(result.header("content-type"), c.contentType);
        }
    }
}

TEST_F(TestServiceWireTest, UnscriptedPathAnswersNotFoundEnvelope) {
    const auto result = curlFetch(service().url("/api/unknown"));
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 404);
    // Parsing without the flag that turns exceptions off makes an answer that is not JSON fail the
    // test by throwing.
    const Json envelope = Json::parse(result.body.toStdString());
    EXPECT_EQ(envelope.at("code"), 404);
    EXPECT_EQ(envelope.at("errorCode"), "NOT_FOUND");
    EXPECT_TRUE(envelope.contains("message"));
    EXPECT_TRUE(envelope.at("data").is_null());
}

TEST_F(TestServiceWireTest, ScriptedHeadersReachTheClient) {
    service().script({.path = "/api/x", .headers = {{"Retry-After", "3"}, {"X-Trace", "t-1"}}});
    const auto result = curlFetch(service().url("/api/x"));
    ASSERT_EQ(result.code, CURLE_OK);
    // curlFetch stores header names in lower case, so they have to be asked for that way whatever
    // the script wrote.
    EXPECT_EQ(result.header("retry-after"), "3");
    EXPECT_EQ(result.header("x-trace"), "t-1");
}

TEST_F(TestServiceWireTest, CountedScriptsAnswerInTheOrderAdded) {
    // Both scripts match the path. The first is used up after two answers and the second has no
    // count, so four requests give 503, 503, 200, 200.
    service().script({.path = "/api/sync", .times = 2, .status = 503});
    service().script({.path = "/api/sync", .status = 200});
    QList<long> statuses;
    for (int i = 0; i < 4; ++i) {
        statuses.append(curlFetch(service().url("/api/sync")).status);
    }
    EXPECT_EQ(statuses, (QList<long>{503, 503, 200, 200}));

    service().reset();
    EXPECT_EQ(curlFetch(service().url("/api/sync")).status, 404) << "a reset removes every script";
}

// The scripts go to the control route as raw JSON, so that an absent, null, zero or text count can
// each be sent exactly as written.
TEST_F(TestServiceWireTest, AScriptWithoutACountAnswersUntilReset) {
    struct Case {
        const char* name;
        QByteArray script;
        // A refused script gets 400 here, and the four answers must then all be 404.
        long controlStatus;
        QList<long> answers;  // of four requests in a row
    };
    const QList<Case> cases = {
        {"no count", R"({"path": "/api/count", "status": 201})", 200, {201, 201, 201, 201}},
        {"null count", R"({"path": "/api/count", "status": 201, "times": null})", 200, {201, 201, 201, 201}},
        {"count of two", R"({"path": "/api/count", "status": 201, "times": 2})", 200, {201, 201, 404, 404}},
        {"count of zero", R"({"path": "/api/count", "status": 201, "times": 0})", 400, {404, 404, 404, 404}},
        {"count as text", R"({"path": "/api/count", "status": 201, "times": "2"})", 400, {404, 404, 404, 404}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        const CurlResult added =
            curlFetch(service().url("/__control/scripts"),
                      {.method = "POST", .body = c.script, .headers = {"Content-Type: application/json"}});
        EXPECT_EQ(added.status, c.controlStatus);
        // Four requests are enough to see a count of two run out: 201, 201, then 404 twice.
        QList<long> answers;
        for (int i = 0; i < 4; ++i) {
            answers.append(curlFetch(service().url("/api/count")).status);
        }
        EXPECT_EQ(answers, c.answers);
    }
}

struct MatchCase {
    const char* name;
    QByteArray method;
    QString target;
    long status;
};

TEST_F(TestServiceWireTest, ScriptsMatchMethodPathAndQueryWhenGiven) {
    // Written in lower case on purpose; the request that must match it says POST.
    service().script({.method = "post", .path = "/api/items", .status = 201});
    // A query in the script takes part in the match, while the script above has none and so
    // accepts a request with any query, such as x=1.
    service().script({.path = "/api/list?page=2", .status = 202});
    // The path is matched as it was sent: %2F is not decoded, so a/b does not reach this script.
    service().script({.path = "/api/items/a%2Fb", .status = 203});
    const QList<MatchCase> cases = {
        {"method in any case", "POST", "/api/items", 201},
        {"other method", "GET", "/api/items", 404},
        {"path without the query ignores it", "POST", "/api/items?x=1", 201},
        {"query in the script must match", "GET", "/api/list?page=2", 202},
        {"other query", "GET", "/api/list?page=3", 404},
        {"HEAD by a GET script", "HEAD", "/api/list?page=2", 202},
        {"encoded path as sent", "GET", "/api/items/a%2Fb", 203},
        {"decoded form is another path", "GET", "/api/items/a/b", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripts are added once and shared by these cases, so they must not overlap: each
        // request may match one of them at most.
        const auto result = curlFetch(service().url(c.target), {.method = c.method});
        ASSERT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(TestServiceWireTest, RejectsMalformedScripts) {
    // The four refusals are an empty path, a path without a leading slash, an envelope together
    // with a raw body, and a fixed length together with chunking.
    EXPECT_THROW(service().script({.path = ""}), std::runtime_error);
    EXPECT_THROW(service().script({.path = "api/no-slash"}), std::runtime_error);
    EXPECT_THROW(service().script({.path = "/api/x", .envelope = Envelope{}, .body = "raw"}), std::runtime_error);
    EXPECT_THROW(service().script({.path = "/api/x", .contentLength = 5, .chunked = true}), std::runtime_error);
    // Two of the refused scripts name this path, so a 404 shows that neither was kept.
    EXPECT_EQ(curlFetch(service().url("/api/x")).status, 404) << "a rejected script adds nothing";
}

TEST_F(TestServiceWireTest, DelayHoldsTheAnswerBack) {
    service().script({.path = "/api/slow", .delayMs = 5000});
    service().script({.path = "/api/fast"});
    // The client gives up after 300 ms, far short of the 5000 ms delay.
    EXPECT_EQ(curlFetch(service().url("/api/slow"), {.timeoutMs = 300}).code, CURLE_OPERATION_TIMEDOUT);
    // Sent while the delay above would still be running and with only 300 ms of its own, so a held
    // answer must not block other requests.
    EXPECT_EQ(curlFetch(service().url("/api/fast"), {.timeoutMs = 300}).code, CURLE_OK);
}

TEST_F(TestServiceWireTest, StallSendsPartOfTheBodyThenWaits) {
    // The stall of 10000 ms outlasts the client's 500 ms, so the transfer times out with the
    // status and the first four bytes already received.
    service().script({.path = "/api/stuck", .body = "0123456789", .stallAfterBytes = 4, .stallMs = 10000});
    const auto stuck = curlFetch(service().url("/api/stuck"), {.timeoutMs = 500});
    EXPECT_EQ(stuck.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(stuck.status, 200);
    EXPECT_EQ(stuck.body, "0123");

    // This stall is well within the default timeout of 10000 ms, so the remaining six bytes follow
    // and the transfer succeeds.
    service().script({.path = "/api/pause", .body = "0123456789", .stallAfterBytes = 4, .stallMs = 200});
    const auto paused = curlFetch(service().url("/api/pause"));
    EXPECT_EQ(paused.code, CURLE_OK);
    EXPECT_EQ(paused.body, "0123456789");
}

struct BrokenBodyCase {
    const char* name;
    Script script;
    // The curl result and the body are checked together: a transfer may fail and still deliver its
    // first bytes.
    CURLcode code;
    QByteArray body;
};

TEST_F(TestServiceWireTest, BrokenBodiesFailTheTransferAfterTheirBytes) {
    const QByteArray body = generated(100000);
    // A drop inside chunks comes after 30 chunks of 1000 bytes, with no final chunk to end the
    // body. A declared length of 50 with 5 bytes sent leaves the client waiting for 45 more. A
    // declared length of 4 ends the transfer normally after 0123, because the client stops reading
    // there.
    const QList<BrokenBodyCase> cases = {
        {"drop inside a known length",
         {.path = "/d", .body = body, .dropAfterBytes = 20000},
         CURLE_PARTIAL_FILE,
         body.left(20000)},
        {"drop before the first byte", {.path = "/d", .body = body, .dropAfterBytes = 0}, CURLE_PARTIAL_FILE, ""},
        {"drop inside chunks",
         {.path = "/d", .body = body, .dropAfterBytes = 30000, .chunked = true, .chunkSize = 1000},
         CURLE_PARTIAL_FILE,
         body.left(30000)},
        {"declared longer than the body",
         {.path = "/d", .body = "short", .contentLength = 50},
         CURLE_PARTIAL_FILE,
         "short"},
        {"declared shorter than the body", {.path = "/d", .body = "0123456789", .contentLength = 4}, CURLE_OK, "0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        service().script(c.script);
        const auto result = curlFetch(service().url("/d"));
        EXPECT_EQ(result.code, c.code) << curl_easy_strerror(result.code);
        // Even the drop before the first byte comes after the status line, so every case reports
        // 200.
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, c.body);
    }
}

TEST_F(TestServiceWireTest, GzipBodiesArriveCompressedAndDecodeToTheScriptedBytes) {
    // Only compared as bytes and not parsed. It has to be long and regular enough for gzip to make
    // it smaller, which the size check below relies on.
    const QByteArray body = R"({"code":200,"message":"success","data":")" + generated(5000) + R"(","errorCode":null})";
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "known length");
        service().reset();
        service().script(
            {.path = "/api/big", .body = body, .contentType = "application/json", .gzip = true, .chunked = chunked});
        // This request does not ask for gzip, so curl hands over the body as it came, still
        // compressed.
        const auto raw = curlFetch(service().url("/api/big"));
        ASSERT_EQ(raw.code, CURLE_OK);
        EXPECT_EQ(raw.header("content-encoding"), "gzip");
        // These two bytes open every gzip stream.
        EXPECT_TRUE(raw.body.startsWith("\x1f\x8b"));
        EXPECT_LT(raw.body.size(), body.size());

        // Here curl removes one layer of gzip. A body compressed twice would still be gzip data
        // after that and would not match.
        const auto decoded = curlFetch(service().url("/api/big"), {.decodeContent = true});
        ASSERT_EQ(decoded.code, CURLE_OK) << curl_easy_strerror(decoded.code);
        EXPECT_EQ(decoded.body, body) << "compressed exactly once";
    }
}

TEST_F(TestServiceWireTest, ChunkedAnswersCarryNoLength) {
    // Ten bytes in chunks of 3 travel as 3, 3, 3 and 1.
    service().script(
        {.path = "/api/stream", .body = "abcdefghij", .contentType = "text/plain", .chunked = true, .chunkSize = 3});
    // Asks for gzip although the script does not, to show that the offer alone does not make the
    // service compress.
    const auto result = curlFetch(service().url("/api/stream"), {.decodeContent = true});
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.header("transfer-encoding"), "chunked");
    EXPECT_FALSE(result.headers.contains("content-length"));
    EXPECT_FALSE(result.headers.contains("content-encoding")) << "nothing compressed that was not scripted";
    EXPECT_EQ(result.body, "abcdefghij");
}

TEST_F(TestServiceWireTest, LogsEveryRequestButNotTheControlCalls) {
    service().script({.method = "POST", .path = "/api/items/a%2Fb", .status = 201});
    const QByteArray body = R"({"title":"读书","n":1})";
    const auto result =
        curlFetch(service().url("/api/items/a%2Fb?x=1&y=%20z"),
                  {.method = "POST",
                   .body = body,
                   .headers = {"Content-Type: application/json", "X-Request-Id: r-1", "Authorization: Bearer t"}});
    ASSERT_EQ(result.status, 201);
    // No script matches this path, yet the request must be logged all the same.
    curlFetch(service().url("/api/other"));

    const auto log = service().requests();
    // Two entries for the two client calls, though a script was added before them. The assertion
    // also guards the at() calls below.
    ASSERT_EQ(log.size(), 2);
    const RecordedRequest& first = log.at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/api/items/a%2Fb");
    EXPECT_EQ(first.query, "x=1&y=%20z");
    // Sent as X-Request-Id and asked for with another spelling, since the lookup ignores case.
    EXPECT_EQ(first.header("X-Request-ID"), "r-1");
    EXPECT_EQ(first.header("authorization"), "Bearer t");
    EXPECT_EQ(first.header("content-type"), "application/json");
    EXPECT_FALSE(first.hasHeader("remote_addr"));
    EXPECT_EQ(first.body, body);
    EXPECT_EQ(first.json().at("title"), "读书");
    EXPECT_EQ(log.at(1).path, "/api/other");

    EXPECT_EQ(service().requests("GET", "/api/other").size(), 1);
    // The path was requested, but with POST, so the filter must look at the method as well.
    EXPECT_TRUE(service().requests("GET", "/api/items/a%2Fb").isEmpty());
    // A reset empties the log along with the scripts.
    service().reset();
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(TestServiceWireTest, LogsBinaryBodiesAndMultipartParts) {
    // The length is given because the first byte is zero, where a plain C string would end. The
    // space also matters: it ends the escape \x80, which would otherwise take in the e as another
    // hex digit.
    QByteArray binary("\x00\xff\x10\x80 end", 8);
    curlFetch(service().url("/api/blob"), {.method = "PUT", .body = binary});
    // The lambda captures binary by reference, which is fine because curlFetch calls it before
    // returning.
    curlFetch(service().url("/api/upload"), {.method = "POST", .multipart = [&](curl_mime* mime) {
                                                 curl_mimepart* field = curl_mime_addpart(mime);
                                                 curl_mime_name(field, "kind");
                                                 curl_mime_data(field, "avatar", CURL_ZERO_TERMINATED);
                                                 curl_mimepart* file = curl_mime_addpart(mime);
                                                 curl_mime_name(file, "file");
                                                 curl_mime_filename(file, "a.png");
                                                 curl_mime_type(file, "image/png");
                                                 // The size is passed explicitly for the zero byte;
                                                 // the text field above can rely on its terminator.
                                                 curl_mime_data(file, binary.constData(), binary.size());
                                             }});
    const auto log = service().requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).body, binary);
    // The parts are expected in the order in which they were added.
    const auto& parts = log.at(1).parts;
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0).name, "kind");
    EXPECT_EQ(parts.at(0).content, "avatar");
    EXPECT_EQ(parts.at(1).name, "file");
    EXPECT_EQ(parts.at(1).filename, "a.png");
    EXPECT_EQ(parts.at(1).contentType, "image/png");
    EXPECT_EQ(parts.at(1).content, binary);
}

TEST_F(TestServiceWireTest, BytesRouteStreamsGeneratedBytes) {
    // Covers an empty body, a single byte, and 3,145,735 bytes, a size that is not a multiple of
    // any usual buffer size, so the last piece is a partial one.
    for (const qint64 size : {qint64(0), qint64(1), qint64(3 * 1024 * 1024 + 7)}) {
        SCOPED_TRACE(size);
        const auto result = curlFetch(service().url(QStringLiteral("/bytes/%1").arg(size)));
        ASSERT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.header("content-length"), QByteArray::number(size));
        EXPECT_EQ(result.body, generated(size));
    }
    // HEAD must announce the length a GET would have while sending no body.
    const auto head = curlFetch(service().url("/bytes/1000"), {.method = "HEAD"});
    ASSERT_EQ(head.code, CURLE_OK);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "1000");
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(TestServiceWireTest, EchoAnswersWithTheRequest) {
    const auto result =
        curlFetch(service().url("/echo?q=1"), {.method = "PATCH", .body = "ping", .headers = {"X-Probe: 42"}});
    ASSERT_EQ(result.code, CURLE_OK);
    const Json data = Json::parse(result.body.toStdString()).at("data");
    EXPECT_EQ(data.at("method"), "PATCH");
    EXPECT_EQ(data.at("query"), "q=1");
    EXPECT_EQ(data.at("body"), "ping");
    // The echo gives header names in lower case: X-Probe is found as x-probe.
    EXPECT_EQ(data.at("headers").at("x-probe"), "42");
}

TEST_F(TestServiceWireTest, StateDocumentsLastUntilReset) {
    const Json goals = Json::array({Json{{"id", 1}, {"title", "早起"}}});
    service().setState("goals", goals);
    EXPECT_EQ(service().state("goals"), goals);
    // A document that was not set reads as null, which is also what the reset must leave behind.
    EXPECT_TRUE(service().state("other").is_null());
    service().reset();
    EXPECT_TRUE(service().state("goals").is_null());
}

TEST_F(TestServiceWireTest, ResetEndsAStalledAnswer) {
    // The stall of 60000 ms is longer than the client's 30000 ms, so without the reset the client
    // would end with a timeout. The different error code expected below therefore shows that the
    // reset ended the answer.
    service().script({.path = "/api/hang", .body = "0123456789", .stallAfterBytes = 2, .stallMs = 60000});
    CurlResult result;
    // curlFetch blocks, so it runs on its own thread while this one waits and resets.
    std::thread client([&] { result = curlFetch(service().url("/api/hang"), {.timeoutMs = 30000}); });
    // The log shows when the request has arrived; a reset before that would remove the script it
    // needs.
    while (service().requests().isEmpty()) {
        QThread::msleep(10);
    }
    // A logged request does not mean its first bytes have reached the client, so they are given a
    // moment to arrive.
    QThread::msleep(100);
    service().reset();
    // The thread writes to result, so it must have ended before result is read.
    client.join();
    EXPECT_EQ(result.code, CURLE_PARTIAL_FILE) << "the connection closes instead of waiting out the stall";
    EXPECT_EQ(result.body, "01");
}

struct TrustCase {
    const char* name;
    QString host;
    bool trustServiceCa;
    CURLcode code;
};

TEST_F(TestServiceWireTest, OnlyClientsTrustingTheServiceCaConnect) {
    // curlFetch reads its CA file from this variable, so it has to name the CA of the running
    // service.
    EXPECT_EQ(qgetenv("VERDANE_CA_BUNDLE"), QFile::encodeName(service().caPath()));
    EXPECT_TRUE(QFile::exists(service().caPath()));
    const QList<TrustCase> cases = {
        {"address", "127.0.0.1", true, CURLE_OK},
        {"host name", "localhost", true, CURLE_OK},
        {"system CAs only", "127.0.0.1", false, CURLE_PEER_FAILED_VERIFICATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address is put together here so that each case can choose its host; both names must
        // be covered by the certificate.
        const auto result = curlFetch(QStringLiteral("https://%1:%2/echo").arg(c.host).arg(service().port()),
                                      {.trustServiceCa = c.trustServiceCa});
        EXPECT_EQ(result.code, c.code) << curl_easy_strerror(result.code);
    }
    // Two of the three cases connect. In the third the TLS handshake fails, and no HTTP request is
    // sent before that has succeeded.
    EXPECT_EQ(service().requests().size(), 2) << "the refused client never got a request through";
}

TEST(TestServiceLifecycleTest, EachStartHasItsOwnPortAndCaAndStopCloses) {
    TestService first;
    first.start();
    const QString firstCa = first.caPath();
    QFile caFile(firstCa);
    ASSERT_TRUE(caFile.open(QIODevice::ReadOnly));
    // Read now, so the contents can be compared with the second CA even though only the first
    // service is running yet.
    const QByteArray firstPem = caFile.readAll();
    const QString firstUrl = first.url("/echo");
    EXPECT_EQ(curlFetch(firstUrl).code, CURLE_OK);

    TestService second;
    second.start();
    // Both services are running at this point, so they cannot share a port.
    EXPECT_NE(second.port(), first.port());
    QFile secondCa(second.caPath());
    ASSERT_TRUE(secondCa.open(QIODevice::ReadOnly));
    EXPECT_NE(secondCa.readAll(), firstPem);
    // VERDANE_CA_BUNDLE now names the second CA, which the first service's certificate does not chain to.
    EXPECT_EQ(curlFetch(firstUrl).code, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(curlFetch(second.url("/echo")).code, CURLE_OK);

    // The address is taken while the service runs and used after it has stopped.
    const QString secondUrl = second.url("/echo");
    second.stop();
    EXPECT_FALSE(second.isRunning());
    // A refused connection, and not a certificate error, shows that nothing listens on the port
    // any more.
    EXPECT_EQ(curlFetch(secondUrl).code, CURLE_COULDNT_CONNECT);
}

}  // namespace
}  // namespace verdane::test
