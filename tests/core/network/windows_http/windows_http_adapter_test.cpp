// The HTTPS adapter through the real exchange, worker and native library
// against the local test service.
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/http/http_client.h"
#include "core/network/api/request_extra.h"
#include "core/network/windows_http/windows_http_adapter.h"
#include "tests/core/network/windows_http/recording_exchange.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QThread>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono;
using test::await;

// What became of one request: settle fills in the response or the failure, not both. Tests can
// therefore check for one and read the other without catching anything.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpClientException> failure;

    // Null when there was no failure, and also when the failure carries some other kind of error.
    // The pointer leads into `failure`, so it must not be used after this Outcome is gone.
    const WindowsHttpError* transportError() const { return failure ? failure->errorAs<WindowsHttpError>() : nullptr; }
};

class WindowsHttpAdapterTest : public test::TestServiceTest {
protected:
    // The base comes first because the client below needs the service's address.
    void SetUp() override {
        TestServiceTest::SetUp();
        // One record serves all exchanges of a test. Its configuration is replaced by each open,
        // while its lists keep growing, so tests that compare the lists clear them before each
        // request.
        record = std::make_shared<test::ExchangeRecord>();
        // The factory makes a recording exchange each time it is called and holds its own
        // reference to the record, which stays alive as long as the adapter may need it.
        adapter = std::make_shared<WindowsHttpAdapter>(
            [record = record] { return std::make_unique<test::RecordingExchange>(record); });
        client = std::make_shared<HttpClient>(HttpBaseOptions{.baseUrl = service().baseUrl()}, adapter);
    }

    HttpRequestOptions request(QString method, QString path) const {
        HttpRequestOptions options;
        options.method = std::move(method);
        options.baseUrl = service().baseUrl();
        options.path = std::move(path);
        return options;
    }

    Outcome run(HttpRequestOptions options) { return settle(client->fetch(std::move(options))); }

    // Waits for the task and sorts its end into an Outcome. Only HttpClientException is caught;
    // another exception type leaves through here and fails the test, so passing also shows that
    // failures arrive wrapped.
    static Outcome settle(QCoro::Task<HttpResponse> task) {
        Outcome outcome;
        try {
            outcome.response = await(std::move(task));
        } catch (const HttpClientException& failure) {
            outcome.failure = failure;
        }
        return outcome;
    }

    // A body handed over in pieces of `chunkSize` bytes, the last one possibly shorter. Its length
    // is not declared; tests that want it declared set Content-Length themselves.
    static std::shared_ptr<ByteStream> streamOf(const QByteArray& bytes, qsizetype chunkSize = 65536) {
        return std::shared_ptr<ByteStream>(makeByteStream(bytes, nullptr, chunkSize));
    }

    std::shared_ptr<test::ExchangeRecord> record;
    std::shared_ptr<WindowsHttpAdapter> adapter;
    std::shared_ptr<HttpClient> client;
};

// A reader runs where the answer was decoded, off the UI thread; what it throws comes back with the answer.
TEST_F(WindowsHttpAdapterTest, AnswerReadersRunOnTheWorkerAndTheirFailuresTravel) {
    // Written by the thread that runs the reader and read by the test's thread, hence atomic. The
    // reader captures the shared pointer by value, so the target outlives this scope if need be.
    auto readOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    const auto reader = answerReader([readOn](const Json& body) {
        readOn->store(QThread::currentThread());
        // Makes one reader serve both outcomes: an echoed request has a method in its data, and
        // the scripted answer further down has none.
        if (!body["data"].contains("method")) {
            throw FormatException(QStringLiteral("no method"));
        }
        return json::toQt(body["data"]["method"].get<std::string>());
    });
    HttpRequestOptions echoed = request("PATCH", "/echo");
    echoed.answerReader = reader;
    const Outcome read = run(echoed);
    // The text streamed into an assertion is evaluated when the assertion fails, so `failure` is
    // dereferenced only when there is no response.
    ASSERT_TRUE(read.response) << read.failure->message().toStdString();
    EXPECT_EQ(read.response->readAnswer<QString>(), QStringLiteral("PATCH"));
    EXPECT_EQ(read.response->json()["data"]["method"], "PATCH") << "the document stays with the answer";
    // The null check comes with the thread check below: a reader that had not run would leave
    // null, and null also differs from the current thread.
    EXPECT_NE(readOn->load(), nullptr);
    EXPECT_NE(readOn->load(), QThread::currentThread());

    service().script({.path = "/other", .envelope = test::Envelope{.data = Json::object()}});
    HttpRequestOptions other = request("GET", "/other");
    other.answerReader = reader;
    const Outcome refused = run(other);
    // The request itself counts as answered. What the reader threw is kept with the response and
    // comes out when its result is asked for.
    ASSERT_TRUE(refused.response);
    EXPECT_THROW(refused.response->readAnswer<QString>(), FormatException);

    HttpRequestOptions bytes = request("GET", "/echo");
    // Asking for bytes means that no JSON is decoded, so the reader has nothing to work on. The
    // request still succeeds, and asking for the reader's result is what fails.
    bytes.responseType = ResponseType::bytes;
    bytes.answerReader = reader;
    const Outcome unread = run(bytes);
    ASSERT_TRUE(unread.response);
    EXPECT_THROW(unread.response->readAnswer<QString>(), StateError) << "only a JSON answer is read";
}

TEST_F(WindowsHttpAdapterTest, RefusesInvalidRequestsBeforeSending) {
    const QString origin = service().baseUrl();
    // Host and port without the scheme, so that the cases can put another scheme or a user name in
    // front and still point at the running service.
    const QString hostPort = origin.mid(QStringLiteral("https://").size());
    struct Case {
        const char* name;
        std::function<void(HttpRequestOptions&)> change;
        qint64 code;
        const char* stage;
    };
    const Case cases[] = {
        {"lower-case method", [](auto& o) { o.method = "get"; }, -1002, "configuration"},
        {"http", [&](auto& o) { o.path = "http://" + hostPort + "/echo"; }, -1002, "configuration"},
        {"user information", [&](auto& o) { o.path = "https://user@" + hostPort + "/echo"; }, -1002, "configuration"},
        {"fragment", [&](auto& o) { o.path = origin + "/echo#part"; }, -1002, "configuration"},
        {"empty host", [](auto& o) { o.path = "https:///echo"; }, -1002, "configuration"},
        {"name with a space", [](auto& o) { o.headers.set("X Bad", "1"); }, -1002, "headers"},
        {"value with a line feed", [](auto& o) { o.headers.set("X-Ok", "a\nb"); }, -1002, "headers"},
        {"value with a NUL", [](auto& o) { o.headers.set("X-Ok", QString("a") + QChar(0)); }, -1002, "headers"},
        {"Host", [](auto& o) { o.headers.set("Host", "example.test"); }, -1002, "headers"},
        {"transfer-encoding", [](auto& o) { o.headers.set("Transfer-Encoding", "chunked"); }, -1002, "headers"},
        {"proxy-authorization", [](auto& o) { o.headers.set("Proxy-Authorization", "x"); }, -1002, "headers"},
        {"length abc", [](auto& o) { o.headers.set("Content-Length", "abc"); }, -1002, "length"},
        {"two lengths",
         [](auto& o) {
             // Two equal values are refused here, although a response with two equal lengths is
             // accepted: a request must state its length once.
             o.headers.set("Content-Length", QStringList{"5", "5"});
         },
         -1002, "length"},
        {"length without body", [](auto& o) { o.headers.set("Content-Length", "5"); }, -1002, "length"},
        {"length past 4294967294",
         [](auto& o) {
             // A body is given so that the rule of the case before, a length without a body,
             // doesn't apply. 4294967295 is one more than the largest length allowed.
             o.body = std::shared_ptr<ByteStream>(makeByteStream("x"));
             o.headers.set("Content-Length", "4294967295");
         },
         -1002, "length"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same valid GET and changes one thing, so the change is what
        // gets refused.
        HttpRequestOptions options = request("GET", "/echo");
        c.change(options);
        const Outcome outcome = run(options);
        ASSERT_TRUE(outcome.failure) << c.name;
        EXPECT_EQ(outcome.failure->kind(), HttpFailureKind::connectionError) << c.name;
        ASSERT_TRUE(outcome.transportError()) << c.name;
        EXPECT_EQ(outcome.transportError()->code(), c.code) << c.name;
        EXPECT_EQ(outcome.transportError()->stage(), QString::fromUtf8(c.stage)) << c.name;
        // For the lower-case method the text reads "Windows HTTPS request failed (-1002,
        // configuration)."
        EXPECT_EQ(outcome.failure->message(),
                  QStringLiteral("Windows HTTPS request failed (%1, %2).").arg(c.code).arg(c.stage))
            << c.name;
    }
    // Every refusal must come before anything is sent, so after the whole table the service has
    // seen no request at all.
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(WindowsHttpAdapterTest, DeclaredLengthMustMatchTheBody) {
    struct Case {
        QByteArray body;
        std::vector<qsizetype> writes;  // what reached the exchange before the failure
    };
    // 10 declared: 9 bytes are written and then the length is wrong; 11 bytes
    // are refused before the slice that would pass 10.
    const Case cases[] = {{QByteArray(9, 'a'), {9}}, {QByteArray(11, 'a'), {}}};
    for (const Case& c : cases) {
        // The record outlives the case; without clearing, the 9 written in the first case would
        // show up in the second.
        record->writes.clear();
        HttpRequestOptions options = request("POST", "/echo");
        options.body = streamOf(c.body);
        options.headers.set("Content-Length", "10");
        const Outcome outcome = run(options);
        ASSERT_TRUE(outcome.transportError()) << c.body.size();
        EXPECT_EQ(outcome.transportError()->code(), -1002);
        EXPECT_EQ(outcome.transportError()->stage(), QStringLiteral("length"));
        EXPECT_EQ(record->writes, c.writes) << c.body.size();
    }
}

TEST_F(WindowsHttpAdapterTest, NullHeaderIsLeftOutAndZeroLengthWithoutBodyIsSent) {
    HttpRequestOptions options = request("GET", "/echo");
    // A null value drops the header altogether, where an empty string would still be a value.
    options.headers.set("X-Absent", QVariant());
    // Zero is the one length allowed without a body. It is checked and then carried as the
    // configuration's number rather than as a header line.
    options.headers.set("Content-Length", "0");
    options.headers.set("X-Listed", QStringList{"a", "b"});
    const Outcome outcome = run(options);
    ASSERT_TRUE(outcome.response) << (outcome.failure ? outcome.failure->message().toStdString() : "");
    const QString lines = record->configuration.headers;
    // The search is case-sensitive and uses lower case because the names are lower-cased on their
    // way into these lines, as the listed header below shows.
    EXPECT_FALSE(lines.contains("x-absent"));
    EXPECT_FALSE(lines.contains("content-length"));
    // A list becomes one line per value, in the order given, and is not joined with commas.
    EXPECT_TRUE(lines.contains("x-listed: a\r\nx-listed: b\r\n"));
    EXPECT_EQ(record->configuration.length, 0);
    const test::RecordedRequest received = service().requests().value(0);
    EXPECT_FALSE(received.hasHeader("x-absent"));
}

// Each chunk of the body crosses to the worker whole, however large; a body
// of unknown length is gathered first and crosses as one. A body that is whole
// in memory (gathered, or one chunk of the declared length) crosses with the open.
TEST_F(WindowsHttpAdapterTest, BodyChunksReachTheExchangeWhole) {
    // `writes` lists the slices the exchange received, and `withOpen` tells whether the body was
    // already in the configuration instead of coming through write calls.
    struct Case {
        qsizetype size;
        qsizetype chunk;
        bool declared;
        std::vector<qsizetype> writes;
        bool withOpen;
    };
    // The third row arrives as 40000, 40000, 40000 and 30000 bytes and leaves as one 150000. The
    // fourth has a declared length and several chunks, so its 70 pieces stay apart. The last is
    // empty: it makes no write and isn't given with the open either.
    const Case cases[] = {
        {150000, 150000, true, {150000}, true},
        {150000, 150000, false, {150000}, true},
        {150000, 40000, false, {150000}, true},
        {70000, 1000, true, std::vector<qsizetype>(70, 1000), false},
        {65536, 65536, true, {65536}, true},
        {0, 1, false, {}, false},
    };
    for (const Case& c : cases) {
        record->writes.clear();
        QByteArray body(c.size, 'z');
        HttpRequestOptions options = request("POST", "/echo");
        options.body = streamOf(body, c.chunk);
        if (c.declared) {
            options.headers.set("Content-Length", QString::number(c.size));
        }
        const Outcome outcome = run(options);
        ASSERT_TRUE(outcome.response) << c.size << " " << outcome.failure->message().toStdString();
        EXPECT_EQ(record->writes, c.writes) << c.size << " chunk " << c.chunk;
        EXPECT_EQ(record->configuration.body.has_value(), c.withOpen) << c.size << " chunk " << c.chunk;
        // The length is known to the exchange even where the caller declared none, because
        // gathering the body first reveals its size.
        EXPECT_EQ(record->configuration.length, c.size);
        EXPECT_EQ(outcome.response->json()["data"]["bodySize"].get<qint64>(), c.size);
    }
}

// A streamed body whose chunks are ready at once crosses to the worker a
// megabyte at a time, its chunks handed on as they came, not joined.
TEST_F(WindowsHttpAdapterTest, ReadyChunksOfAStreamedBodyCrossTogether) {
    // A size that is no multiple of the megabyte step, so the last crossing is a shorter one.
    const qsizetype size = 3'000'000;
    record->writes.clear();
    record->crossings.clear();
    HttpRequestOptions options = request("POST", "/echo");
    options.body = streamOf(QByteArray(size, 'r'), 65536);
    options.headers.set("Content-Length", QString::number(size));
    const Outcome outcome = run(options);
    ASSERT_TRUE(outcome.response) << outcome.failure->message().toStdString();
    // A megabyte is 16 chunks of 65536 bytes. Two full crossings take 2097152 bytes and the third
    // takes the remaining 902848.
    EXPECT_EQ(record->crossings, (std::vector<qsizetype>{1048576, 1048576, size - 2 * 1048576}));
    // The 46 slices are 16, 16 and 14 for the three crossings. Had the chunks been joined on the
    // way there would be 3.
    EXPECT_EQ(record->writes.size(), 46u);
    EXPECT_EQ(record->writes.front(), 65536);
    EXPECT_EQ(outcome.response->json()["data"]["bodySize"].get<qint64>(), size);
}

// A body the caller holds in memory, bytes or a form, goes to the exchange
// as one buffer that nothing between copied: the caller's own for bytes.
TEST_F(WindowsHttpAdapterTest, ABodyInMemoryReachesTheExchangeAsOneUncopiedBuffer) {
    const QByteArray bytes(2'000'000, 'b');
    record->writtenData.clear();
    record->writes.clear();
    ASSERT_TRUE(settle(client->post("/echo", bytes)).response);
    ASSERT_EQ(record->writtenData.size(), 1u);
    // Both sides are `const char*`, so this compares addresses and not contents. Equal addresses
    // mean that the exchange was given the very buffer the test holds; a copy with the same bytes
    // would fail.
    EXPECT_EQ(record->writtenData[0], bytes.constData()) << "the bytes were copied on the way";

    MultipartForm form;
    form.addFile({.name = "file", .fileName = "practice.json", .contentType = "application/json", .content = bytes});
    record->writes.clear();
    const Outcome sent = settle(client->post("/echo", form));
    ASSERT_TRUE(sent.response);
    // Encoded once more to learn how large the body should be. Only the size is compared, so the
    // check doesn't need the two encodings to agree byte for byte.
    const MultipartForm::Encoded encoded = form.encode();
    EXPECT_EQ(record->writes, std::vector<qsizetype>{encoded.bytes.size()});
    const auto received = service().requests("POST", "/echo");
    ASSERT_FALSE(received.isEmpty());
    ASSERT_EQ(received.last().parts.size(), 1);
    EXPECT_EQ(received.last().parts[0].content, bytes);
}

TEST_F(WindowsHttpAdapterTest, UnknownLengthBodyUpTo64MiB) {
    // 67108864 is 64 × 1024 × 1024. The constant is checked by itself, since the requests below
    // run with a smaller limit.
    EXPECT_EQ(windowsHttpLimits::maxBufferedBody, 67108864);
    // The same rule at a limit a test can fill quickly.
    const qsizetype limit = 262144;
    // Replaces the fixture's adapter, and the client with it, because the limit is given when the
    // adapter is constructed. The new exchanges still write to the same record.
    adapter = std::make_shared<WindowsHttpAdapter>(
        [record = record] { return std::make_unique<test::RecordingExchange>(record); }, limit);
    client = std::make_shared<HttpClient>(HttpBaseOptions{.baseUrl = service().baseUrl()}, adapter);
    service().script({.method = "POST", .path = "/upload", .body = QByteArray("ok"), .contentType = "text/plain"});
    HttpRequestOptions exact = request("POST", "/upload");
    // No Content-Length is set, so the body has to be gathered before its size is known, and that
    // is where the limit applies. Exactly the limit is still accepted.
    exact.body = streamOf(QByteArray(limit, 'u'));
    const Outcome sent = run(exact);
    ASSERT_TRUE(sent.response) << sent.failure->message().toStdString();
    EXPECT_EQ(record->configuration.length, limit);

    HttpRequestOptions over = request("POST", "/upload");
    // One byte over is enough. The code differs from the -1002 given for a length that is wrong or
    // badly formed, while the stage is the same.
    over.body = streamOf(QByteArray(limit + 1, 'u'));
    const Outcome refused = run(over);
    ASSERT_TRUE(refused.transportError());
    EXPECT_EQ(refused.transportError()->code(), -1003);
    EXPECT_EQ(refused.transportError()->stage(), QStringLiteral("length"));
}

TEST_F(WindowsHttpAdapterTest, StalledBodyStreamFailsWithSendTimeout) {
    auto stalled = std::make_shared<ByteStreamController>();
    // The stream gives one chunk and then neither continues nor ends. Waiting for the rest of it
    // is what has to run into the send limit.
    stalled->add("first");
    HttpRequestOptions options = request("POST", "/echo");
    options.body = std::shared_ptr<ByteStream>(stalled);
    options.sendTimeout = milliseconds(200);
    const Outcome outcome = run(options);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->kind(), HttpFailureKind::sendTimeout);
    ASSERT_TRUE(outcome.transportError());
    EXPECT_EQ(outcome.transportError()->code(), 12002);
    // The wait for the caller's own stream is reported as a timeout of the send stage, although
    // the service was not what held things up.
    EXPECT_EQ(outcome.transportError()->stage(), QStringLiteral("send"));
}

TEST_F(WindowsHttpAdapterTest, TimeoutsHandedToTheExchange) {
    struct Case {
        std::optional<HttpTimeout> timeout;
        int connect, send, receive;
    };
    // Half a millisecond becomes 1 and not 0, since a receive limit of 0 would mean no limit.
    // Eleven minutes are 660000 ms and are cut to 600000. Without a value the three limits are 20,
    // 30 and 60 seconds.
    const Case cases[] = {
        {std::nullopt, 20000, 30000, 60000},
        {microseconds(500), 1, 1, 1},
        {minutes(11), 600000, 600000, 600000},
        {seconds(5), 5000, 5000, 5000},
        // Zero: the defaults for connect and send, no limit for receive.
        {microseconds(0), 20000, 30000, 0},
    };
    for (const Case& c : cases) {
        HttpRequestOptions options = request("GET", "/echo");
        // All three limits get the same value, so the different results of the unset and the zero
        // case come from the adapter's rules for each stage.
        options.connectTimeout = options.sendTimeout = options.receiveTimeout = c.timeout;
        run(options);  // with 1 ms it may well time out; only the configuration counts here
        EXPECT_EQ(record->configuration.connectMs, c.connect);
        EXPECT_EQ(record->configuration.sendMs, c.send);
        EXPECT_EQ(record->configuration.receiveMs, c.receive);
    }
}

TEST_F(WindowsHttpAdapterTest, NoBodyForHeadAnd204And304) {
    service().script({.method = "GET", .path = "/empty204", .status = 204});
    service().script({.method = "GET", .path = "/empty304", .status = 304});
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    const Case cases[] = {{"HEAD", "/bytes/10", 200}, {"GET", "/empty204", 204}, {"GET", "/empty304", 304}};
    for (const Case& c : cases) {
        HttpRequestOptions options = request(c.method, c.path);
        // Bytes are asked for so that `data` holds a QByteArray; std::get would throw on any other
        // alternative.
        options.responseType = ResponseType::bytes;
        const Outcome outcome = run(options);
        // A status may count as an answer or as a failure that carries its response, and the check
        // is the same for both. The reference points into `outcome`, which therefore stays in
        // scope.
        const HttpResponse& response = outcome.response ? *outcome.response : *outcome.failure->response();
        EXPECT_EQ(response.statusCode, c.status) << c.path;
        EXPECT_TRUE(std::get<QByteArray>(response.data).isEmpty()) << c.path;
    }
    HttpRequestOptions head = request("HEAD", "/bytes/10");
    // The length header of a HEAD answer survives although no body follows: it tells what a GET
    // would have brought.
    EXPECT_EQ(run(head).response->header("content-length"), QStringList{"10"});
}

TEST_F(WindowsHttpAdapterTest, GzipWithAndWithoutNativeDecompression) {
    const QByteArray text = QByteArray("verdane ").repeated(500);
    service().script({.method = "GET", .path = "/zipped", .body = text, .contentType = "text/plain", .gzip = true});

    HttpRequestOptions decoded = request("GET", "/zipped");
    decoded.responseType = ResponseType::bytes;
    const Outcome on = run(decoded);
    ASSERT_TRUE(on.response);
    EXPECT_EQ(std::get<QByteArray>(on.response->data), text);
    // Both headers describe the compressed bytes. After decoding they would be wrong for the data
    // handed out, so they must be gone.
    EXPECT_FALSE(on.response->headers.contains("content-encoding"));
    EXPECT_FALSE(on.response->headers.contains("content-length"));
    EXPECT_TRUE(record->configuration.decompress);

    HttpRequestOptions raw = request("GET", "/zipped");
    raw.responseType = ResponseType::bytes;
    raw.extra.insert(requestExtra::nativeAutoDecompress, false);
    const Outcome off = run(raw);
    ASSERT_TRUE(off.response);
    const QByteArray compressed = std::get<QByteArray>(off.response->data);
    // 1f 8b are the two bytes a gzip stream starts with, so the body was passed on as it came.
    EXPECT_TRUE(compressed.startsWith("\x1f\x8b"));
    EXPECT_EQ(off.response->header("content-encoding"), QStringList{"gzip"});
    // Here the headers stay, and the length must equal the number of compressed bytes received.
    EXPECT_EQ(off.response->header("content-length"), QStringList{QString::number(compressed.size())});
    EXPECT_FALSE(record->configuration.decompress);
    const auto received = service().requests("GET", "/zipped");
    ASSERT_EQ(received.size(), 2);
    // The second request is the one without decompression. It asks for an unencoded answer; the
    // script zips its answer all the same, and that lets the test see the raw bytes.
    EXPECT_EQ(received[1].header("accept-encoding"), QByteArray("identity"));
}

TEST_F(WindowsHttpAdapterTest, StatusesMessagesAndBodyDecoding) {
    service().script({.method = "GET",
                      .path = "/missing",
                      .status = 404,
                      .body = QByteArray("{\"code\":404}"),
                      .contentType = "application/json"});
    // Points at a path that exists, so following the redirect would leave a GET /echo in the
    // service's record. The test checks below that there is none.
    service().script({.method = "GET", .path = "/moved", .status = 302, .headers = {{"Location", "/echo"}}});
    service().script(
        {.method = "GET", .path = "/html", .body = QByteArray("<html></html>"), .contentType = "text/html"});
    service().script(
        {.method = "GET", .path = "/broken", .body = QByteArray("{broken"), .contentType = "application/json"});

    const Outcome missing = run(request("GET", "/missing"));
    ASSERT_TRUE(missing.failure && missing.failure->response());
    EXPECT_EQ(missing.failure->kind(), HttpFailureKind::badResponse);
    EXPECT_EQ(missing.failure->response()->statusMessage, QStringLiteral("Not Found"));
    EXPECT_EQ(missing.failure->response()->json()["code"], 404);

    const Outcome moved = run(request("GET", "/moved"));
    ASSERT_TRUE(moved.failure && moved.failure->response());
    EXPECT_EQ(moved.failure->kind(), HttpFailureKind::badResponse);
    EXPECT_TRUE(moved.failure->response()->isRedirect);
    EXPECT_TRUE(service().requests("GET", "/echo").isEmpty());

    const Outcome html = run(request("GET", "/html"));
    ASSERT_TRUE(html.response);
    // Text that isn't declared as JSON becomes a JSON string holding the whole text, so json()
    // works for it too.
    EXPECT_EQ(html.response->json(), Json("<html></html>"));

    const Outcome broken = run(request("GET", "/broken"));
    ASSERT_TRUE(broken.failure);
    // The status was 200, so this is not a bad response. The failure is of the unknown kind and
    // holds the parse error as its cause.
    EXPECT_EQ(broken.failure->kind(), HttpFailureKind::unknown);
    EXPECT_TRUE(broken.failure->errorAs<FormatException>());
}

TEST_F(WindowsHttpAdapterTest, CancelDuringTheBodyIsACancelNeverAShortBody) {
    // The service stops for five seconds after 200000 of the 1048576 bytes, which leaves a long
    // stretch in which the cancel meets an unfinished body.
    service().script({.method = "GET",
                      .path = "/slow",
                      .body = QByteArray(1 << 20, 's'),
                      .contentType = "application/octet-stream",
                      .stallAfterBytes = 200000,
                      .stallMs = 5000});
    for (ResponseType type : {ResponseType::bytes, ResponseType::stream}) {
        HttpRequestOptions options = request("GET", "/slow");
        options.responseType = type;
        options.cancelToken = std::make_shared<CancelToken>();
        qsizetype received = 0;
        Outcome outcome;
        if (type == ResponseType::bytes) {
            // The timer is tied to the token as its context object, and the lambda holds a
            // reference that keeps the token alive until then. Half a second falls well inside the
            // stall.
            QTimer::singleShot(500, options.cancelToken.get(), [token = options.cancelToken] { token->cancel(); });
            outcome = run(options);
        } else {
            // For a stream the request ends with the head, so the cancel can be given between two
            // chunks instead of from a timer.
            const Outcome head = run(options);
            ASSERT_TRUE(head.response);
            auto stream = std::get<std::shared_ptr<ByteStream>>(head.response->data);
            ByteStreamReader reader(*stream);
            received = await(reader.next())->size();
            options.cancelToken->cancel();
            try {
                // Chunks already on their way may still come after the cancel. The loop takes them
                // until the failure is thrown; if the stream simply ended, `outcome` would hold no
                // failure and the test would fail.
                while (auto chunk = await(reader.next())) {
                    received += chunk->size();
                }
            } catch (const HttpClientException& failure) {
                outcome.failure = failure;
            }
        }
        ASSERT_TRUE(outcome.failure) << int(type);
        EXPECT_EQ(outcome.failure->kind(), HttpFailureKind::cancel);
        // Counts for the stream, where a full body would mean that the cancel came to nothing. In
        // the bytes case `received` stays 0.
        EXPECT_LT(received, 1 << 20);
    }
}

TEST_F(WindowsHttpAdapterTest, DroppedConnectionDuringTheBodyFails) {
    service().script({.method = "GET",
                      .path = "/drop",
                      .body = QByteArray(300000, 'd'),
                      .contentType = "application/octet-stream",
                      .dropAfterBytes = 100000});
    HttpRequestOptions options = request("GET", "/drop");
    options.responseType = ResponseType::bytes;
    const Outcome outcome = run(options);
    ASSERT_TRUE(outcome.failure);
    // The 100000 bytes that did arrive must not be handed out as if they were the whole answer.
    EXPECT_FALSE(outcome.response);
    EXPECT_TRUE(outcome.transportError());
}

TEST_F(WindowsHttpAdapterTest, ForcedCloseCancelsRunningRequestsAndRefusesNewOnes) {
    service().script(
        {.method = "GET", .path = "/wait", .body = QByteArray("late"), .contentType = "text/plain", .delayMs = 4000});
    auto running = client->fetch(request("GET", "/wait"));
    // Closes while the service is still holding back its answer for four seconds. The lambda keeps
    // its own reference to the client.
    QTimer::singleShot(300, [client = client] { client->close(true); });
    const Outcome closed = settle(std::move(running));
    ASSERT_TRUE(closed.failure);
    EXPECT_EQ(closed.failure->kind(), HttpFailureKind::cancel);

    const Outcome later = run(request("GET", "/echo"));
    ASSERT_TRUE(later.failure);
    // A request made after the close fails in another way than the running one: its kind is
    // unknown, and its cause is a StateError instead of a cancel.
    EXPECT_EQ(later.failure->kind(), HttpFailureKind::unknown);
    const auto* state = later.failure->errorAs<StateError>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->message(), QStringLiteral("HTTP adapter is closed"));
}

TEST_F(WindowsHttpAdapterTest, CloseWithoutForceLetsRunningRequestsFinish) {
    service().script(
        {.method = "GET", .path = "/wait", .body = QByteArray("late"), .contentType = "text/plain", .delayMs = 500});
    auto running = client->fetch(request("GET", "/wait"));
    // Called right after the request was started and long before its answer, which is delayed by
    // 500 ms. The request has to end normally all the same.
    client->close(false);
    const Outcome finished = settle(std::move(running));
    ASSERT_TRUE(finished.response);
    EXPECT_EQ(finished.response->json(), Json("late"));
    // Closing without force still shuts the adapter for new requests; it spares only those already
    // running.
    EXPECT_TRUE(run(request("GET", "/echo")).failure);
}

TEST_F(WindowsHttpAdapterTest, MultipartFormArrivesAsItsParts) {
    MultipartForm form;
    // The line break inside the value looks like the ones that separate the parts, so it shows
    // whether the value comes through unchanged.
    form.addField("caption", "line one\r\nline two");
    // The quote in the file name would end the quoted parameter early and has to arrive as %22.
    // The content is given with its length of 10 because it contains a zero byte, at which a plain
    // C string would stop.
    form.addFile({.name = "file",
                  .fileName = "a\"b.png",
                  .contentType = "image/png",
                  .content = QByteArray("\x89PNG\r\n\x1a\n\0\1", 10)});
    HttpRequestOptions options = request("POST", "/echo");
    options.body = form;
    // A form is a value: sending the same options twice sends the same parts twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(run(options).response);
    }
    const auto received = service().requests("POST", "/echo");
    ASSERT_EQ(received.size(), 2);
    for (const test::RecordedRequest& request : received) {
        EXPECT_TRUE(request.header("content-type").startsWith("multipart/form-data; boundary="));
        ASSERT_EQ(request.parts.size(), 2);
        EXPECT_EQ(request.parts[0].name, QStringLiteral("caption"));
        EXPECT_EQ(request.parts[0].content, QByteArray("line one\r\nline two"));
        EXPECT_EQ(request.parts[1].name, QStringLiteral("file"));
        EXPECT_EQ(request.parts[1].filename, QStringLiteral("a%22b.png"));
        EXPECT_EQ(request.parts[1].contentType, QByteArray("image/png"));
        EXPECT_EQ(request.parts[1].content, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
    }
}


// A streamed answer that pauses longer than a receive limit: with the limit
// it fails, with none (zero) it arrives whole.
TEST_F(WindowsHttpAdapterTest, AStreamWithoutAReceiveLimitOutlastsAPause) {
    // After 100 of its 2000 bytes the body pauses for 1200 ms, three times the 400 ms limit of the
    // first round.
    service().script({.path = "/gap", .body = QByteArray(2000, 'g'), .stallAfterBytes = 100, .stallMs = 1200});
    for (const HttpTimeout limit : {HttpTimeout(milliseconds(400)), HttpTimeout(0)}) {
        HttpRequestOptions options = request("GET", "/gap");
        options.responseType = ResponseType::stream;
        options.receiveTimeout = limit;
        const Outcome outcome = run(options);
        // The head arrives in both rounds. The limit also counts while the stream is being read,
        // so the first round fails later, in readAll.
        ASSERT_TRUE(outcome.response) << limit.count();
        const auto stream = std::get<std::shared_ptr<ByteStream>>(outcome.response->data);
        QByteArray body;
        bool failed = false;
        try {
            body = await(readAll(*stream));
        } catch (const std::exception&) {
            failed = true;
        }
        // Any limit other than zero must fail and zero must not, so one line checks both rounds.
        EXPECT_EQ(failed, limit.count() != 0) << limit.count();
        if (limit.count() == 0) {
            EXPECT_EQ(body.size(), 2000);
        }
    }
}

// A request's own status rule: 409 comes back as an answer, 500 fails with
// its decoded body even when the body was asked for as a stream.
TEST_F(WindowsHttpAdapterTest, ARequestsStatusRuleDecidesWhatIsAnAnswer) {
    service().script({.path = "/conflict", .status = 409, .envelope = test::Envelope{.code = 409, .message = "busy"}});
    service().script({.path = "/down", .status = 500, .envelope = test::Envelope{.code = 500, .message = "down"}});
    // Accepts 200 to 299 and 400 to 499. That lets 409 through as an answer and leaves 500 a
    // failure.
    const auto accepted = [](int status) { return (status >= 200 && status <= 299) || (status >= 400 && status <= 499); };
    HttpRequestOptions conflict = request("GET", "/conflict");
    conflict.responseType = ResponseType::stream;
    conflict.validateStatus = accepted;
    const Outcome answered = run(conflict);
    ASSERT_TRUE(answered.response);
    EXPECT_EQ(answered.response->statusCode, 409);

    HttpRequestOptions down = request("GET", "/down");
    down.responseType = ResponseType::stream;
    down.validateStatus = accepted;
    const Outcome failed = run(down);
    ASSERT_TRUE(failed.failure);
    EXPECT_EQ(failed.failure->kind(), HttpFailureKind::badResponse);
    ASSERT_TRUE(failed.failure->response());
    // The caller asked for a stream, but the failed answer was read and decoded, so the service's
    // message can be taken from the failure without reading a stream first.
    EXPECT_EQ(failed.failure->response()->json()["message"], "down");
}

}  // namespace
}  // namespace verdane
