// The native exchange and its worker over the real library, against the test service.
#include "core/network/windows_http/native_windows_http_exchange.h"

#include "core/network/windows_http/windows_http_error.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <optional>

namespace verdane::test {
namespace {

// Requests the library holds; every worker releases its request before it ends.
uint32_t activeNativeRequests() {
    // Both statics are set up on the first call, so the library is loaded and the symbol looked up
    // once per process, however often spinUntil polls this function.
    static QLibrary library(QStringLiteral(VERDANE_HTTP_LIBRARY_DIR "/libverdane_http.so"));
    static auto active = reinterpret_cast<uint32_t (*)()>(library.resolve("verdane_http_active"));
    // Without the library or its export the count reads as 0xFFFFFFFF. That can't equal 0, so the
    // checks that wait for zero fail instead of passing with nothing measured.
    return active != nullptr ? active() : 0xFFFFFFFF;
}

// A plain GET with five-second limits unless told otherwise. `length` is the declared size of the
// request body, and tests that upload must pass the true size. `receiveMs` is raised by the tests
// that wait inside a receive, so that the time limit isn't what ends the wait.
WindowsHttpConfiguration configuration(const QString& url, const QString& method = QStringLiteral("GET"),
                                       qint64 length = 0, int receiveMs = 5000) {
    return {.url = url,
            .method = method,
            .length = length,
            .connectMs = 5000,
            .sendMs = 5000,
            .receiveMs = receiveMs,
            .decompress = true};
}

// The worker receives by itself and hands the whole body over with the head.
WindowsHttpConfiguration collecting(WindowsHttpConfiguration configuration, bool decodeJson) {
    // The parameter is a copy, so the caller's configuration stays as it was. With both flags set,
    // the answer's body is found in WindowsHttpHead::body instead of being read through
    // exchange.body().
    configuration.finish = true;
    configuration.collect = true;
    configuration.decodeJson = decodeJson;
    return configuration;
}

// T is deduced inside Task<T>, so `&&` is a plain rvalue reference here: a named task has to be
// moved in. An empty result means the task succeeded. Exceptions of another type pass through and
// fail the test by themselves.
template <typename T>
std::optional<WindowsHttpError> failureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const WindowsHttpError& error) {
        return error;
    }
    return std::nullopt;
}

// Awaits `task` in the background, noting its failure and its end.
template <typename T>
QCoro::Task<> noteFailure(QCoro::Task<T> task, std::optional<WindowsHttpError>& error, bool& done) {
    // `error` and `done` are references kept in the coroutine frame while it is suspended. The
    // caller's variables must therefore outlive the coroutine, which is why the tests spin until
    // `done` before they leave their scope.
    try {
        co_await std::move(task);
    } catch (const WindowsHttpError& failure) {
        error = failure;
    }
    // Reached on success and on a WindowsHttpError alike, after `error` has been set, so a caller
    // that sees `done` can read `error` at once.
    done = true;
}

// Holds all parts of a failure against the expected ones. The ASSERT stops this helper before the
// empty optional is dereferenced, but it does not stop the calling test, which goes on to its next
// line. `name` tells the cases of a table apart.
void expectError(const std::optional<WindowsHttpError>& error, qint64 code, const QString& stage, qint64 flags = 0,
                 const char* name = "") {
    ASSERT_TRUE(error.has_value()) << name << ": no failure";
    EXPECT_EQ(error->code(), code) << name;
    EXPECT_EQ(error->stage(), stage) << name;
    EXPECT_EQ(error->secureFlags(), flags) << name;
}

class NativeWindowsHttpExchangeTest : public TestServiceTest {
protected:
    // Runs after the test body, when its local exchanges are already destroyed. A worker may still
    // be on its way out at that point, so the count is awaited rather than compared once.
    void TearDown() override {
        EXPECT_TRUE(spinUntil([] { return activeNativeRequests() == 0; })) << "a worker kept its request";
    }
};

// Runs one table of failing opens through fresh exchanges. Each row names the code, stage and
// flags that must come back from open and again from the finish after it.
TEST_F(NativeWindowsHttpExchangeTest, OpenFailuresCarryCodeStageAndFlags) {
    struct Case {
        const char* name;
        WindowsHttpConfiguration configuration;
        // False takes VERDANE_CA_BUNDLE out of the environment for the length of this case's open,
        // so the service's certificate has nothing to vouch for it.
        bool trustServiceCa;
        qint64 code;
        QString stage;
        qint64 flags;
    };
    WindowsHttpConfiguration missingLibrary = configuration(service().url("/echo"));
    missingLibrary.libraryPath = "/nonexistent/libverdane_http.so";
    // Qt's own core library exists and can be loaded but has none of the needed exports. The case
    // thus gets past the missing file of the case before and still has to end at the "load" stage.
    WindowsHttpConfiguration foreignLibrary = configuration(service().url("/echo"));
    foreignLibrary.libraryPath = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    WindowsHttpConfiguration zeroTimeout = configuration(service().url("/echo"));
    // Only the connect limit is zero. The library and the URL are good, so the refusal has to come
    // from creating the request, before any connection.
    zeroTimeout.connectMs = 0;
    const QString port = QString::number(service().port());
    const Case cases[] = {
        {"library missing", missingLibrary, true, -1000, "load", 0},
        {"library without the exports", foreignLibrary, true, -1000, "load", 0},
        {"refused by create", zeroTimeout, true, 87, "create", 0},
        {"http scheme", configuration("http://127.0.0.1:" + port + "/echo"), true, 12006, "connect", 0},
        {"untrusted certificate", configuration(service().url("/echo")), false, 12175, "connect", 0x08},
    };
    // The environment belongs to the whole process, so the value is saved once before the loop and
    // put back after every open, including those that did not remove it.
    const QByteArray caBundle = qgetenv("VERDANE_CA_BUNDLE");
    for (const Case& c : cases) {
        if (!c.trustServiceCa) {
            qunsetenv("VERDANE_CA_BUNDLE");
        }
        // A new exchange per case is needed because a failed open leaves the exchange closed, and
        // it would answer the next case with the old failure.
        NativeWindowsHttpExchange exchange;
        const auto error = failureOf(exchange.open(c.configuration));
        // Restored before the checks, so that a failed expectation can't leave the variable
        // missing for the cases and tests that follow.
        qputenv("VERDANE_CA_BUNDLE", caBundle);
        expectError(error, c.code, c.stage, c.flags, c.name);
        // The exchange is closed: a later step fails with the same failure.
        expectError(failureOf(exchange.finish()), c.code, c.stage, c.flags, c.name);
    }
    // None of the failures let a request through, not even the certificate case, which gets as far
    // as contacting the service.
    EXPECT_TRUE(service().requests("GET", "/echo").isEmpty());
}

TEST_F(NativeWindowsHttpExchangeTest, GetStreamsTheBodyInBoundedChunks) {
    NativeWindowsHttpExchange exchange;
    await(exchange.open(configuration(service().url("/bytes/300000"))));
    const WindowsHttpHead head = await(exchange.finish());
    EXPECT_EQ(head.statusCode, 200);
    EXPECT_TRUE(head.rawHeaders.startsWith("HTTP/1.1 200 ")) << head.rawHeaders.toStdString();
    qsizetype largest = 0;
    // Connected before readAll starts the stream, so the first chunk is measured as well. The
    // handler only records sizes; readAll collects the bytes.
    QObject::connect(&exchange.body(), &ByteStream::chunk,
                     [&](const QByteArray& chunk) { largest = std::max(largest, chunk.size()); });
    const QByteArray body = await(readAll(exchange.body()));
    ASSERT_EQ(body.size(), 300000);
    // Every byte is compared with the one generated for its own offset, and the size is asserted
    // first so that the index stays inside the body.
    for (qsizetype i = 0; i < body.size(); ++i) {
        ASSERT_EQ(body[i], TestService::generatedByte(i)) << i;
    }
    // The bound is inclusive: a chunk may be exactly 65536 bytes. 300000 bytes therefore need at
    // least five chunks, as four hold 262144.
    EXPECT_LE(largest, 65536);
    // Without this the upper bound would also hold if the handler had not run at all and `largest`
    // were still 0.
    EXPECT_GT(largest, 0);
}

// Chunks larger than the library's buffer are written by the worker a buffer's worth at a time.
TEST_F(NativeWindowsHttpExchangeTest, WritesReachTheServiceInOrder) {
    QByteArray body(150000, '\0');
    for (qsizetype i = 0; i < body.size(); ++i) {
        // The pattern repeats every 253 bytes, which doesn't divide 65536: offset 65536 holds 9
        // where offset 0 holds 0. Slices of that size written in the wrong order would change the
        // body.
        body[i] = static_cast<char>(i % 253);
    }
    NativeWindowsHttpExchange exchange;
    WindowsHttpConfiguration config = configuration(service().url("/echo"), "POST", body.size());
    config.headers = "content-type: application/octet-stream\r\n";
    await(exchange.open(config));
    // The pairs are offset and size, and they cover the body without a gap: 1 + 131073 + 18926 =
    // 150000. The first is a single byte, so the slices after it start at odd places; the second
    // is one byte more than twice 65536.
    for (const auto& [offset, size] : {std::pair<qsizetype, qsizetype>{0, 1}, {1, 131073}, {131074, 18926}}) {
        await(exchange.write(body.mid(offset, size)));
    }
    EXPECT_EQ(await(exchange.finish()).statusCode, 200);
    await(readAll(exchange.body()));
    // The body is compared as the service recorded it, in one request, so the three writes must
    // have been joined into a single upload.
    const auto recorded = service().requests("POST", "/echo");
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].body, body);
}

// A chunk passing the declared length fails where its slice passes it, however large the chunk.
TEST_F(NativeWindowsHttpExchangeTest, AWritePastTheDeclaredLengthFailsWithTheSendStage) {
    NativeWindowsHttpExchange exchange;
    await(exchange.open(configuration(service().url("/echo"), "POST", 100000)));
    // A single write of one byte more than the 100000 declared. The caller sees the failure from
    // write itself.
    expectError(failureOf(exchange.write(QByteArray(100001, 'x'))), 87, "send");
    // finish repeats the failure of the write, with its code and stage, instead of reporting one
    // of its own.
    expectError(failureOf(exchange.finish()), 87, "send");
}

TEST_F(NativeWindowsHttpExchangeTest, CloseBeforeReadyCancelsTheLateIdAndEndsTheWorker) {
    // Twenty seconds is longer than spinning for the cancel should take, so an answer from the
    // service can't be what ends the open.
    service().script({.path = "/late", .delayMs = 20000});
    NativeWindowsHttpExchange exchange;
    std::optional<WindowsHttpError> error;
    bool done = false;
    auto opening = noteFailure(exchange.open(configuration(service().url("/late"))), error, done);
    // This thread runs no event loop between starting the open and closing, so whatever the worker
    // posts back to it is handled after the close.
    exchange.close();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    expectError(error, 12017, "cancel");
    // The worker gets "ready" after the close; the id is cancelled and released.
    EXPECT_TRUE(spinUntil([] { return activeNativeRequests() == 0; }));
}

TEST_F(NativeWindowsHttpExchangeTest, CloseDuringALongReceiveFailsThePendingFinishAtOnce) {
    service().script({.path = "/slow", .delayMs = 20000});
    NativeWindowsHttpExchange exchange;
    // The receive limit of 60 s lies beyond the scripted delay of 20 s. Neither the limit nor the
    // answer can end the receive within the ten seconds allowed below; that leaves the cancel.
    await(exchange.open(configuration(service().url("/slow"), "GET", 0, 60000)));
    std::optional<WindowsHttpError> error;
    bool done = false;
    auto finishing = noteFailure(exchange.finish(), error, done);
    // A condition that stays false turns spinUntil into a wait of 300 ms with the event loop
    // running. It gives the worker time to enter its receive before the close.
    spinUntil([] { return false; }, 300);
    QElapsedTimer timer;
    timer.start();
    exchange.close();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    expectError(error, 12017, "cancel");
    // The worker, blocked in receive, is woken by the cancel rather than by the answer.
    EXPECT_TRUE(spinUntil([] { return activeNativeRequests() == 0; }, 10000));
    // The timer started just before the close. Staying under ten seconds, with the answer due some
    // twenty seconds after the request, shows that the answer was not waited for.
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(NativeWindowsHttpExchangeTest, PausedBodyReadsNothingAndResumeAsksForOneChunk) {
    NativeWindowsHttpExchange exchange;
    await(exchange.open(configuration(service().url("/bytes/200000"))));
    await(exchange.finish());
    // The test drives the flow control itself and so needs the controller behind the stream. A
    // cast to a reference throws if the body is some other kind of stream, which fails the test at
    // this line.
    auto& body = dynamic_cast<ByteStreamController&>(exchange.body());
    int chunks = 0;
    qsizetype total = 0;
    bool ended = false;
    QObject::connect(&body, &ByteStream::chunk, [&](const QByteArray& chunk) {
        ++chunks;
        total += chunk.size();
        // Pausing inside the handler means that one resume is answered by one chunk, which is what
        // the loop below counts.
        body.pause();
    });
    QObject::connect(&body, &ByteStream::done, [&] { ended = true; });
    // Comes after both connects; a stream set going earlier could emit a chunk or its end before
    // anyone counts it.
    body.listen();
    // `expected` is the number of chunks due so far. Each round waits for the next chunk or the
    // end, checks that 150 ms of pause bring nothing more, and resumes once.
    for (int expected = 1; !ended; ++expected) {
        ASSERT_TRUE(spinUntil([&] { return chunks == expected || ended; })) << "no chunk after resume";
        if (ended) {
            break;
        }
        // While paused no read goes out, so the exchange cannot reach the body's end.
        spinUntil([] { return false; }, 150);
        ASSERT_EQ(chunks, expected);
        ASSERT_FALSE(body.isClosed()) << "the body was read to its end while paused";
        // A ceiling on the rounds: a stream that kept giving chunks without ending would stop here
        // instead of looping on.
        ASSERT_LT(expected, 1000);
        body.resume();
    }
    EXPECT_EQ(total, 200000);
    // At 65536 bytes a chunk, three chunks hold 196608 bytes, less than 200000, so a fourth is
    // needed.
    EXPECT_GE(chunks, 4);
}

// A consumer that never pauses has several reads on their way at once: the
// chunks still come each once and in order, and a failure comes after the
// bytes received before it, followed by nothing but the end.
TEST_F(NativeWindowsHttpExchangeTest, AConsumerThatNeverPausesGetsTheBodyInOrder) {
    service().script({.path = "/dropped", .body = QByteArray(200000, 'd'), .dropAfterBytes = 150000});
    struct Case {
        const char* name;
        QString path;
        qsizetype size;  // of the whole body
        bool fails;
    };
    const Case cases[] = {
        {"a whole body", "/bytes/700000", 700000, false},
        {"a body cut mid-way", "/dropped", 200000, true},
    };
    for (const Case& c : cases) {
        NativeWindowsHttpExchange exchange;
        await(exchange.open(configuration(service().url(c.path))));
        await(exchange.finish());
        ByteStream& body = exchange.body();
        QByteArray received;
        int chunks = 0;
        // A count rather than a flag, so that a second end shows up as 2.
        int ends = 0;
        bool chunkAfterFailure = false;
        std::optional<WindowsHttpError> failure;
        QObject::connect(&body, &ByteStream::chunk, [&](const QByteArray& chunk) {
            // Once true it stays true. A chunk that follows the failure is remembered even if more
            // signals come after it.
            chunkAfterFailure = chunkAfterFailure || failure.has_value();
            received += chunk;
            ++chunks;
        });
        QObject::connect(&body, &ByteStream::failed, [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const WindowsHttpError& e) {
                failure = e;
            }
        });
        QObject::connect(&body, &ByteStream::done, [&] { ++ends; });
        body.listen();
        ASSERT_TRUE(spinUntil([&] { return ends > 0; })) << c.name;
        // Keeps the event loop running a little longer after the first end, so that a second end
        // or a late chunk would still be delivered and counted by the checks below.
        spinUntil([] { return false; }, 100);
        EXPECT_EQ(ends, 1) << c.name;
        EXPECT_FALSE(chunkAfterFailure) << c.name;
        EXPECT_GE(chunks, 2) << c.name;
        if (c.fails) {
            expectError(failure, 12030, "read", 0, c.name);
            // Only an upper bound: the cut comes after 150000 bytes, and how many of those were
            // received before the failure may vary.
            EXPECT_LE(received.size(), 150000) << c.name;
            // All bytes of this body are alike, so this shows that nothing foreign got in. Order
            // is checked by the other case, whose bytes are compared by offset.
            EXPECT_EQ(received, QByteArray(received.size(), 'd')) << c.name;
        } else {
            EXPECT_FALSE(failure) << c.name;
            ASSERT_EQ(received.size(), c.size) << c.name;
            for (qsizetype i = 0; i < received.size(); ++i) {
                ASSERT_EQ(received[i], TestService::generatedByte(i)) << c.name << " " << i;
            }
        }
    }
}

TEST_F(NativeWindowsHttpExchangeTest, CollectedAnswersComeWholeWithTheirHeadAfterTheRelease) {
    service().script({.path = "/broken-json", .body = QByteArray("{\"code\": 2"), .contentType = "application/json"});
    service().script({.path = "/text", .body = QByteArray("plain words"), .contentType = "text/plain"});
    struct Case {
        const char* name;
        QString path;
        QString method;
        QByteArray upload;
        bool decodeJson;
        std::function<void(const HttpWholeBody&)> check;
        bool uploadWithOpen = false;  // the body given with the open instead of written after it
    };
    // Seven bytes repeated 20000 times make 140000. The loop below sends them as 65536, 65536 and
    // 8928 bytes.
    const QByteArray upload = QByteArray("posted ").repeated(20000);  // more than one write
    // Shared by the two upload cases, which must end alike whichever way the body was sent. Once
    // the JSON has been decoded the raw bytes are left empty. The captured `upload` lives as long
    // as the table that uses this check.
    const auto uploadReceived = [&](const HttpWholeBody& body) {
        ASSERT_TRUE(body.json);
        EXPECT_EQ((*body.json)["data"]["bodySize"].get<qint64>(), upload.size());
        EXPECT_TRUE(body.bytes.isEmpty());
    };
    const Case cases[] = {
        {"bytes over several reads", "/bytes/300000", "GET", {}, false,
         [](const HttpWholeBody& body) {
             ASSERT_EQ(body.bytes.size(), 300000);
             for (qsizetype i = 0; i < body.bytes.size(); ++i) {
                 ASSERT_EQ(body.bytes[i], TestService::generatedByte(i)) << i;
             }
             EXPECT_FALSE(body.json);
         }},
        {"JSON decoded by the worker after a body", "/echo", "POST", upload, true, uploadReceived},
        {"a body given with the open", "/echo", "POST", upload, true, uploadReceived, true},
        {"text that is not JSON", "/text", "GET", {}, true,
         [](const HttpWholeBody& body) { EXPECT_EQ(body.json, Json("plain words")); }},
        {"JSON that does not parse", "/broken-json", "GET", {}, true,
         [](const HttpWholeBody& body) {
             // Text that can't be parsed does not fail the exchange: finish still returns a head
             // with status 200, and the parse failure travels inside the body.
             EXPECT_FALSE(body.json);
             EXPECT_TRUE(body.failure);
         }},
    };
    for (const Case& c : cases) {
        NativeWindowsHttpExchange exchange;
        WindowsHttpConfiguration config =
            collecting(configuration(service().url(c.path), c.method, c.upload.size()), c.decodeJson);
        if (c.uploadWithOpen) {
            // The length was already declared from the same bytes in the configuration above, so
            // it matches whether the body goes with the open or is written afterwards.
            config.body = c.upload;
        }
        await(exchange.open(std::move(config)));
        // Does nothing for the GET cases, whose upload is empty, nor for a body given with the
        // open, which would otherwise be sent twice.
        for (qsizetype offset = 0; !c.uploadWithOpen && offset < c.upload.size(); offset += 65536) {
            await(exchange.write(c.upload.mid(offset, 65536)));
        }
        const WindowsHttpHead head = await(exchange.finish());
        EXPECT_EQ(head.statusCode, 200) << c.name;
        ASSERT_TRUE(head.body) << c.name;
        c.check(*head.body);
        // The worker released the request before the answer left it.
        EXPECT_EQ(activeNativeRequests(), 0u) << c.name;
    }
}

// Without a body to write, open stands for the whole exchange: it ends with the answer or its failure.
TEST_F(NativeWindowsHttpExchangeTest, CollectedBodyFailuresEndTheExchange) {
    service().script({.path = "/dropped", .body = QByteArray(50000, 'd'), .dropAfterBytes = 20000});
    service().script({.path = "/stalled", .body = QByteArray(50000, 's'), .stallAfterBytes = 1000, .stallMs = 20000});
    NativeWindowsHttpExchange dropped;
    expectError(failureOf(dropped.open(collecting(configuration(service().url("/dropped")), false))), 12030, "read");
    // open had already ended the exchange at the cut, so finish has nothing to wait for and
    // reports the same failure.
    expectError(failureOf(dropped.finish()), 12030, "read");

    // Closing while the worker waits inside the body ends the wait at once.
    NativeWindowsHttpExchange stalled;
    std::optional<WindowsHttpError> error;
    bool done = false;
    auto opening =
        noteFailure(stalled.open(collecting(configuration(service().url("/stalled"), "GET", 0, 60000), false)), error,
                    done);
    spinUntil([] { return false; }, 300);
    // Shows that the open is still waiting in the stalled body. Had it failed earlier by itself,
    // the close below would have proved nothing.
    ASSERT_FALSE(done);
    stalled.close();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    expectError(error, 12017, "cancel");
    EXPECT_TRUE(spinUntil([] { return activeNativeRequests() == 0; }, 10000));
}

TEST_F(NativeWindowsHttpExchangeTest, ConnectionDroppedMidBodyFailsTheBodyAtTheReadStage) {
    service().script({.path = "/dropped", .body = QByteArray(50000, 'd'), .dropAfterBytes = 20000});
    NativeWindowsHttpExchange exchange;
    await(exchange.open(configuration(service().url("/dropped"))));
    await(exchange.finish());
    // Without collecting, open and finish both succeed, as the head arrives before the cut at
    // 20000 bytes. The failure appears where the body is read.
    expectError(failureOf(readAll(exchange.body())), 12030, "read");
}

}  // namespace
}  // namespace verdane::test
