// The bridge library through its C exports, against the test service over HTTPS.
#include "tests/native/native_library.h"
#include "tests/support/test_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

class VerdaneHttpTest : public TestServiceTest {
protected:
    static NativeLibrary& lib() {
        static NativeLibrary library;
        return library;
    }

    // A GET that has been sent; fails the test when sending fails.
    int64_t sentRequest(const QString& path, int32_t receiveMs = 5000, int32_t decompress = 1) {
        const int64_t id = lib().open(service().url(path), QStringLiteral("GET"), 0, 5000, 5000, receiveMs, decompress);
        EXPECT_NE(id, 0);
        EXPECT_EQ(lib().sendLines(id), 1) << lib().error(id);
        return id;
    }

    static QByteArray bytes(qsizetype size) {
        QByteArray data(size, '\0');
        for (qsizetype i = 0; i < size; ++i) {
            data[i] = static_cast<char>((i * 7 + i / 251) % 256);
        }
        return data;
    }
};

// A port on which nothing listens.
int closedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(socket);
    return ntohs(address.sin_port);
}

TEST_F(VerdaneHttpTest, CreateRefusesBadArgumentsAndAcceptsTheLimits) {
    const std::u16string url = u"https://127.0.0.1:1/";
    const std::u16string get = u"GET";
    struct Case {
        const char* name;
        const char16_t* url;
        const char16_t* method;
        int64_t length;
        int32_t connectMs, sendMs, receiveMs;
        bool accepted;
    };
    const Case cases[] = {
        {"null url", nullptr, get.c_str(), 0, 1000, 1000, 1000, false},
        {"null method", url.c_str(), nullptr, 0, 1000, 1000, 1000, false},
        {"length 4294967295", url.c_str(), get.c_str(), 4294967295LL, 1000, 1000, 1000, false},
        {"negative length", url.c_str(), get.c_str(), -1, 1000, 1000, 1000, false},
        {"connect 0", url.c_str(), get.c_str(), 0, 0, 1000, 1000, false},
        {"send 0", url.c_str(), get.c_str(), 0, 1000, 0, 1000, false},
        {"receive -1", url.c_str(), get.c_str(), 0, 1000, 1000, -1, false},
        {"connect 600001", url.c_str(), get.c_str(), 0, 600001, 1000, 1000, false},
        {"send 600001", url.c_str(), get.c_str(), 0, 1000, 600001, 1000, false},
        {"receive 600001", url.c_str(), get.c_str(), 0, 1000, 1000, 600001, false},
        {"length 4294967294", url.c_str(), get.c_str(), 4294967294LL, 1000, 1000, 1000, true},
        {"timeouts 1", url.c_str(), get.c_str(), 0, 1, 1, 1, true},
        {"timeouts 600000", url.c_str(), get.c_str(), 0, 600000, 600000, 600000, true},
        {"receive 0: no limit", url.c_str(), get.c_str(), 0, 1000, 1000, 0, true},
    };
    const uint32_t activeBefore = lib().active();
    for (const Case& c : cases) {
        const int64_t id = lib().create(c.url, c.method, c.length, c.connectMs, c.sendMs, c.receiveMs, 1);
        EXPECT_EQ(id != 0, c.accepted) << c.name;
        EXPECT_EQ(lib().active(), activeBefore + (id != 0 ? 1 : 0)) << c.name;
        lib().release(id);
    }
    EXPECT_EQ(lib().active(), activeBefore);
}

TEST_F(VerdaneHttpTest, UnusableRequestsAreCreatedAndFailAtTheirFirstStep) {
    struct Case {
        const char* name;
        QString url;
        QString method;
        uint32_t error;
    };
    const QString port = QString::number(service().port());
    const Case cases[] = {
        {"http scheme", "http://127.0.0.1:" + port + "/echo", "GET", 12006},
        {"user and password", "https://user:secret@127.0.0.1:" + port + "/echo", "GET", 12006},
        {"user only", "https://user@127.0.0.1:" + port + "/echo", "GET", 12006},
        {"no scheme", "no url at all", "GET", 12006},
        {"no host", "https://", "GET", 12005},
        {"method with a space", service().url("/echo"), "GET /x HTTP/1.1\r\nX:", 87},
        {"empty method", service().url("/echo"), "", 87},
        {"closed port", "https://127.0.0.1:" + QString::number(closedPort()) + "/", "GET", 12029},
        {"unresolvable host", "https://verdane-test.invalid/", "GET", 12007},
    };
    for (const Case& c : cases) {
        const uint32_t activeBefore = lib().active();
        const int64_t id = lib().open(c.url, c.method);
        ASSERT_NE(id, 0) << c.name;
        EXPECT_EQ(lib().active(), activeBefore + 1) << c.name;
        EXPECT_EQ(lib().sendLines(id), 0) << c.name;
        EXPECT_EQ(lib().error(id), c.error) << c.name;
        EXPECT_EQ(lib().secureFlags(id), 0u) << c.name;
        lib().release(id);
        EXPECT_EQ(lib().active(), activeBefore) << c.name;
    }
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), QStringLiteral("/echo")).isEmpty());
}

TEST_F(VerdaneHttpTest, SizeAndOrderRefusalsRecordTheirCode) {
    struct Case {
        const char* name;
        int64_t length;
        std::function<bool(int64_t)> step;
        uint32_t error;
    };
    const QByteArray big(65537, 'x');
    uint8_t buffer[65537];
    const Case cases[] = {
        {"write of 65537", 70000,
         [&](int64_t id) { return lib().write(id, reinterpret_cast<const uint8_t*>(big.data()), 65537) != 0; }, 87},
        {"write past the declared length", 10,
         [&](int64_t id) { return lib().write(id, reinterpret_cast<const uint8_t*>(big.data()), 11) != 0; }, 87},
        {"receive before the body is written", 10, [&](int64_t id) { return lib().receive(id) != 0; }, 87},
        {"read with capacity 0", 0,
         [&](int64_t id) { return lib().receive(id) != 0 && lib().read(id, buffer, 0) >= 0; }, 87},
        {"read with capacity 65537", 0,
         [&](int64_t id) { return lib().receive(id) != 0 && lib().read(id, buffer, 65537) >= 0; }, 87},
        {"second send", 0, [&](int64_t id) { return lib().sendLines(id) != 0; }, 12019},
    };
    for (const Case& c : cases) {
        const int64_t id = lib().open(service().url("/echo"), c.length > 0 ? "POST" : "GET", c.length);
        ASSERT_EQ(lib().sendLines(id), 1) << c.name;
        EXPECT_FALSE(c.step(id)) << c.name;
        EXPECT_EQ(lib().error(id), c.error) << c.name;
        lib().release(id);
    }
}

TEST_F(VerdaneHttpTest, UnknownAndReleasedIdsAnswerAsUnknown) {
    const int64_t first = sentRequest("/echo");
    const int64_t second = lib().open(service().url("/echo"));
    EXPECT_GT(second, first);
    lib().release(first);
    lib().release(first);
    uint8_t buffer[16];
    for (const int64_t id : {first, int64_t{0}, int64_t{-5}, second + 1000}) {
        EXPECT_EQ(lib().status(id), 0u);
        EXPECT_EQ(lib().headers(id), nullptr);
        EXPECT_EQ(lib().error(id), 6u);
        EXPECT_EQ(lib().secureFlags(id), 0u);
        EXPECT_EQ(lib().sendLines(id), 0);
        EXPECT_EQ(lib().write(id, buffer, 1), 0);
        EXPECT_EQ(lib().receive(id), 0);
        EXPECT_EQ(lib().read(id, buffer, sizeof buffer), -1);
        lib().cancel(id);
        lib().release(id);
    }
    // The unknown ids did not touch the live request.
    EXPECT_EQ(lib().error(second), 0u);
    lib().release(second);
    const int64_t third = lib().open(service().url("/echo"));
    EXPECT_GT(third, second);
    lib().release(third);
}

TEST_F(VerdaneHttpTest, GetDeliversStatusRawHeadersAndTheWholeBody) {
    const int64_t id = sentRequest("/bytes/200000");
    EXPECT_EQ(lib().status(id), 0u);
    EXPECT_EQ(lib().headerText(id), QString());
    ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
    EXPECT_EQ(lib().status(id), 200u);
    const QString head = lib().headerText(id);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 ")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nContent-Length: 200000\r\n", Qt::CaseInsensitive)) << head.toStdString();
    EXPECT_TRUE(head.endsWith("\r\n\r\n"));
    int32_t last = 0;
    const QByteArray body = lib().readBody(id, last, 7000);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(body.size(), 200000);
    for (qsizetype i = 0; i < body.size(); ++i) {
        ASSERT_EQ(body[i], TestService::generatedByte(i)) << i;
    }
    EXPECT_EQ(lib().error(id), 0u);
    lib().release(id);
}

TEST_F(VerdaneHttpTest, HeadAndNoContentAnswersEndTheBodyAtOnce) {
    service().script({.method = "DELETE", .path = "/gone", .status = 204});
    struct Case {
        QString method;
        QString path;
        uint32_t status;
    };
    for (const Case& c : {Case{"HEAD", "/bytes/5000", 200}, Case{"DELETE", "/gone", 204}}) {
        const int64_t id = lib().open(service().url(c.path), c.method);
        ASSERT_EQ(lib().sendLines(id), 1);
        ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
        EXPECT_EQ(lib().status(id), c.status);
        int32_t last = -2;
        EXPECT_TRUE(lib().readBody(id, last).isEmpty()) << c.method.toStdString();
        EXPECT_EQ(last, 0);
        lib().release(id);
    }
}

TEST_F(VerdaneHttpTest, UploadSendsTheBodyAndHeaderLinesWithoutLibraryDefaults) {
    const QByteArray body = bytes(150000);
    const int64_t id = lib().open(service().url("/echo"), "POST", body.size());
    ASSERT_EQ(lib().sendLines(id, "content-type: application/octet-stream\r\nx-trace: one\r\nx-other: two\r\n"), 1);
    for (qsizetype offset = 0; offset < body.size(); offset += 65536) {
        const auto slice = body.mid(offset, 65536);
        ASSERT_EQ(lib().write(id, reinterpret_cast<const uint8_t*>(slice.data()), slice.size()), 1) << lib().error(id);
    }
    ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
    EXPECT_EQ(lib().status(id), 200u);
    int32_t last = 0;
    lib().readBody(id, last);
    EXPECT_EQ(last, 0);
    lib().release(id);

    const auto recorded = service().requests("POST", "/echo");
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].body, body);
    EXPECT_EQ(recorded[0].header("content-length"), "150000");
    EXPECT_EQ(recorded[0].header("x-trace"), "one");
    EXPECT_EQ(recorded[0].header("x-other"), "two");
    EXPECT_EQ(recorded[0].header("user-agent"), "Verdane");
    EXPECT_FALSE(recorded[0].hasHeader("expect"));
    EXPECT_FALSE(recorded[0].hasHeader("accept"));
    EXPECT_FALSE(recorded[0].hasHeader("transfer-encoding"));
}

TEST_F(VerdaneHttpTest, DecompressionSwitchDecodesGzipOnlyWhenOn) {
    const QByteArray plain = QByteArray("verdane gzip body ").repeated(500);
    service().script({.path = "/zipped", .body = plain, .gzip = true});
    for (const int32_t decompress : {1, 0}) {
        const int64_t id = sentRequest("/zipped", 5000, decompress);
        ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
        EXPECT_TRUE(lib().headerText(id).contains("Content-Encoding: gzip", Qt::CaseInsensitive));
        int32_t last = 0;
        const QByteArray body = lib().readBody(id, last);
        EXPECT_EQ(last, 0);
        if (decompress != 0) {
            EXPECT_EQ(body, plain);
        } else {
            EXPECT_TRUE(body.startsWith("\x1f\x8b")) << "raw gzip expected";
            EXPECT_LT(body.size(), plain.size());
        }
        lib().release(id);
    }
    const auto recorded = service().requests("GET", "/zipped");
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].header("accept-encoding"), "gzip, deflate");
    EXPECT_FALSE(recorded[1].hasHeader("accept-encoding"));
}

TEST_F(VerdaneHttpTest, CancelFromAnotherThreadWakesABlockedStepAtOnce) {
    service().script({.path = "/slow-head", .delayMs = 20000});
    service().script({.path = "/slow-body", .body = bytes(100000), .stallAfterBytes = 1000, .stallMs = 20000});
    struct Case {
        const char* name;
        QString path;
        std::function<bool(int64_t)> blockedStep;
    };
    uint8_t buffer[65536];
    const Case cases[] = {
        {"receive waiting for the head", "/slow-head", [](int64_t id) { return lib().receive(id) != 0; }},
        {"read waiting in a stalled body", "/slow-body",
         [&](int64_t id) {
             if (lib().receive(id) == 0) {
                 return true;
             }
             qint64 total = 0;
             int32_t count = 0;
             while ((count = lib().read(id, buffer, sizeof buffer)) > 0) {
                 total += count;
             }
             return total != 1000 || count >= 0;
         }},
    };
    // With a receive limit and without one (0): the cancel wakes the step either way.
    for (const int32_t receiveMs : {60000, 0})
    for (const Case& c : cases) {
        const int64_t id = sentRequest(c.path, receiveMs);
        std::thread canceller([id] {
            std::this_thread::sleep_for(300ms);
            lib().cancel(id);
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(c.blockedStep(id)) << c.name;
        canceller.join();
        EXPECT_LT(timer.elapsed(), 10000) << c.name << ": the step waited for the server, not for the cancel";
        EXPECT_EQ(lib().error(id), 12017u) << c.name;
        EXPECT_EQ(lib().receive(id), 0) << c.name;
        lib().release(id);
    }
}

TEST_F(VerdaneHttpTest, SilentServerTimesOutAndTheFirstErrorStays) {
    service().script({.path = "/silent", .delayMs = 20000});
    service().script({.path = "/stalled", .body = bytes(100000), .stallAfterBytes = 1000, .stallMs = 20000});

    const int64_t silent = sentRequest("/silent", 300);
    EXPECT_EQ(lib().receive(silent), 0);
    EXPECT_EQ(lib().error(silent), 12002u);
    lib().cancel(silent);
    EXPECT_EQ(lib().error(silent), 12002u);
    lib().release(silent);

    const int64_t stalled = sentRequest("/stalled", 300);
    ASSERT_EQ(lib().receive(stalled), 1) << lib().error(stalled);
    int32_t last = 0;
    const QByteArray received = lib().readBody(stalled, last);
    EXPECT_EQ(received, bytes(100000).left(1000));
    EXPECT_EQ(last, -1);
    EXPECT_EQ(lib().error(stalled), 12002u);
    lib().release(stalled);
}

TEST_F(VerdaneHttpTest, ConnectionDroppedMidBodyFailsOnlyAfterTheBufferedBytes) {
    service().script({.path = "/dropped", .body = bytes(50000), .dropAfterBytes = 20000});
    const int64_t id = sentRequest("/dropped");
    ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
    std::this_thread::sleep_for(300ms);  // let the drop happen while the bytes wait in the buffer
    int32_t last = 0;
    const QByteArray received = lib().readBody(id, last);
    EXPECT_EQ(received, bytes(50000).left(20000));
    EXPECT_EQ(last, -1);
    EXPECT_EQ(lib().error(id), 12030u);
    lib().release(id);
}

TEST_F(VerdaneHttpTest, OversizedResponseHeadersAreRefused) {
    Script script{.path = "/fat-head"};
    for (int i = 0; i < 40; ++i) {
        script.headers.append({"x-filler-" + QByteArray::number(i), QByteArray(8000, 'h')});
    }
    service().script(script);
    const int64_t id = sentRequest("/fat-head");
    EXPECT_EQ(lib().receive(id), 0);
    EXPECT_EQ(lib().error(id), 13u);
    lib().release(id);
}

TEST_F(VerdaneHttpTest, CertificateFailuresCarryTheirSecureFlags) {
    struct Case {
        const char* name;
        QString url;
        bool trustServiceCa;
        uint32_t flags;
    };
    const QString port = QString::number(service().port());
    const Case cases[] = {
        // A verified connection to the service stays open for reuse ...
        {"trusted first", service().url("/echo"), true, 0},
        // ... yet no request that fails verification gets it.
        // The service's CA is not in the system store.
        {"untrusted issuer", service().url("/echo"), false, 0x08},
        // The same server reached by an address its certificate does not name.
        {"wrong name", "https://[::ffff:127.0.0.1]:" + port + "/echo", true, 0x10},
        {"trusted", service().url("/echo"), true, 0},
    };
    const QByteArray caBundle = qgetenv("VERDANE_CA_BUNDLE");
    for (const Case& c : cases) {
        if (!c.trustServiceCa) {
            qunsetenv("VERDANE_CA_BUNDLE");
        }
        const int64_t id = lib().open(c.url);
        qputenv("VERDANE_CA_BUNDLE", caBundle);
        const bool sent = lib().sendLines(id) != 0;
        EXPECT_EQ(sent, c.flags == 0) << c.name;
        EXPECT_EQ(lib().error(id), c.flags == 0 ? 0u : 12175u) << c.name;
        EXPECT_EQ(lib().secureFlags(id), c.flags) << c.name;
        lib().release(id);
    }
}

// A request whose unread body holds its transfer open does not hold up the
// transfers of requests sent after it.
TEST_F(VerdaneHttpTest, RequestsInFlightTogetherEachGetTheirOwnTransfer) {
    constexpr int kOpen = 3;
    int64_t held[kOpen];
    for (int64_t& id : held) {
        id = sentRequest(QStringLiteral("/bytes/1048576"));
        ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
    }
    const int64_t later = sentRequest(QStringLiteral("/bytes/1024"), 2000);
    ASSERT_EQ(lib().receive(later), 1) << lib().error(later);
    int32_t last = -1;
    EXPECT_EQ(lib().readBody(later, last).size(), 1024);
    EXPECT_EQ(last, 0) << lib().error(later);
    lib().release(later);
    for (const int64_t id : held) {
        EXPECT_EQ(lib().readBody(id, last).size(), 1048576);
        EXPECT_EQ(last, 0) << lib().error(id);
        lib().release(id);
    }
}

// The trusted certificates are kept between requests, yet a change of the
// extra CA file at the same path is seen by the next request.
TEST_F(VerdaneHttpTest, TrustFollowsTheExtraCaFileWhenItChanges) {
    struct RestoreBundle {
        QByteArray value = qgetenv("VERDANE_CA_BUNDLE");
        ~RestoreBundle() { qputenv("VERDANE_CA_BUNDLE", value); }
    } restore;
    QFile serviceCa(service().caPath());
    ASSERT_TRUE(serviceCa.open(QIODevice::ReadOnly));
    const QByteArray servicePem = serviceCa.readAll();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("extra.pem"));
    qputenv("VERDANE_CA_BUNDLE", path.toUtf8());
    struct Step {
        const char* name;
        std::optional<QByteArray> content;  // nullopt: no file
        bool trusted;
    };
    const Step steps[] = {
        {"missing file", std::nullopt, false},
        {"service CA written", servicePem, true},
        {"emptied", QByteArray(), false},
        {"service CA restored", servicePem, true},
    };
    for (const Step& step : steps) {
        if (step.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*step.content);
        }
        const int64_t id = lib().open(service().url("/echo"));
        const bool sent = lib().sendLines(id) != 0;
        EXPECT_EQ(sent, step.trusted) << step.name;
        EXPECT_EQ(lib().secureFlags(id), step.trusted ? 0u : 0x08u) << step.name;
        lib().release(id);
    }
}

}  // namespace
}  // namespace verdane::test
