// The bridge keeps connections open between requests: what it reuses, what it
// closes, and that requests on several threads stay apart.
#include "tests/native/client_sockets.h"
#include "tests/native/native_library.h"
#include "tests/support/test_service.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace verdane::test {
namespace {

class ConnectionReuseTest : public TestServiceTest {
protected:
    // A CA file of the test's own: trusting other certificates starts the
    // bridge's connections afresh, so the ones earlier tests left open close
    // and every connection seen here belongs to this test.
    void SetUp() override {
        TestServiceTest::SetUp();
        savedBundle_ = qgetenv("VERDANE_CA_BUNDLE");
        const QString copy = folder_.filePath(QStringLiteral("ca.pem"));
        ASSERT_TRUE(QFile::copy(service().caPath(), copy));
        qputenv("VERDANE_CA_BUNDLE", copy.toUtf8());
    }
    void TearDown() override { qputenv("VERDANE_CA_BUNDLE", savedBundle_); }

    static NativeLibrary& lib() {
        static NativeLibrary library;
        return library;
    }

    std::set<int> openConnections() const { return establishedClientPorts(service().port()); }

    // A whole GET of /bytes/<size>; empty when it went as it should.
    static QString fetchBytes(qint64 size) {
        const int64_t id = lib().open(service().url("/bytes/" + QString::number(size)));
        QString fault;
        int32_t last = -1;
        if (lib().sendLines(id) != 1 || lib().receive(id) != 1) {
            fault = QStringLiteral("failed with %1").arg(lib().error(id));
        } else if (const QByteArray body = lib().readBody(id, last); last != 0 || body.size() != size) {
            fault = QStringLiteral("got %1 of %2 bytes, last read %3").arg(body.size()).arg(size).arg(last);
        } else {
            for (qsizetype i = 0; i < body.size() && fault.isEmpty(); ++i) {
                if (body[i] != TestService::generatedByte(i)) {
                    fault = QStringLiteral("byte %1 of %2 differs").arg(i).arg(size);
                }
            }
        }
        lib().release(id);
        return fault;
    }

    // A whole POST of `body` to /echo; empty when the echo carries that body.
    static QString echo(const QByteArray& body) {
        const int64_t id = lib().open(service().url("/echo"), QStringLiteral("POST"), body.size());
        QString fault;
        int32_t last = -1;
        if (lib().sendLines(id, "content-type: text/plain\r\n") != 1 ||
            lib().write(id, reinterpret_cast<const uint8_t*>(body.constData()), body.size()) != 1 ||
            lib().receive(id) != 1) {
            fault = QStringLiteral("failed with %1").arg(lib().error(id));
        } else {
            const QByteArray answer = lib().readBody(id, last);
            const QString echoed = QJsonDocument::fromJson(answer).object()["data"].toObject()["body"].toString();
            if (last != 0 || echoed.toUtf8() != body) {
                fault = QStringLiteral("echo of \"%1\" came back as \"%2\"").arg(QString::fromUtf8(body), echoed);
            }
        }
        lib().release(id);
        return fault;
    }

    QTemporaryDir folder_;
    QByteArray savedBundle_;
};

TEST_F(ConnectionReuseTest, SequentialRequestsTravelOverOneConnection) {
    const QByteArray plain = QByteArray("verdane reuse ").repeated(400);
    service().script({.path = "/missing", .status = 404, .body = QByteArray("no such page")});
    service().script({.method = "DELETE", .path = "/gone", .status = 204});
    service().script({.path = "/zipped", .body = plain, .gzip = true});
    const QByteArray large = QByteArray("0123456789abcdef").repeated(6250);
    struct Exchange {
        const char* name;
        QString method;
        QString path;
        QByteArray body;
        uint32_t status;
        qsizetype responseSize;  // -1: not checked
    };
    const Exchange exchanges[] = {
        {"small GET", "GET", "/bytes/1000", {}, 200, 1000},
        {"POST with a body", "POST", "/echo", "first body", 200, -1},
        {"HEAD", "HEAD", "/bytes/5000", {}, 200, 0},
        {"error status with a body", "GET", "/missing", {}, 404, 12},
        {"PUT of more than one write", "PUT", "/echo", large, 200, -1},
        {"gzip body", "GET", "/zipped", {}, 200, plain.size()},
        {"no content", "DELETE", "/gone", {}, 204, 0},
        {"GET after all of them", "GET", "/bytes/70000", {}, 200, 70000},
    };
    std::optional<std::set<int>> first;
    for (const Exchange& e : exchanges) {
        const int64_t id = lib().open(service().url(e.path), e.method, e.body.size());
        ASSERT_EQ(lib().sendLines(id), 1) << e.name << ": " << lib().error(id);
        for (qsizetype offset = 0; offset < e.body.size(); offset += VERDANE_HTTP_BUFFER_SIZE) {
            const QByteArray slice = e.body.mid(offset, VERDANE_HTTP_BUFFER_SIZE);
            ASSERT_EQ(lib().write(id, reinterpret_cast<const uint8_t*>(slice.constData()), slice.size()), 1) << e.name;
        }
        ASSERT_EQ(lib().receive(id), 1) << e.name << ": " << lib().error(id);
        EXPECT_EQ(lib().status(id), e.status) << e.name;
        const std::set<int> during = openConnections();
        if (!first) {
            EXPECT_EQ(during.size(), 1u) << e.name;
            first = during;
        } else {
            EXPECT_EQ(during, *first) << e.name << ": the request did not reuse the first connection";
        }
        int32_t last = -1;
        const QByteArray body = lib().readBody(id, last);
        EXPECT_EQ(last, 0) << e.name << ": " << lib().error(id);
        if (e.responseSize >= 0) {
            EXPECT_EQ(body.size(), e.responseSize) << e.name;
        }
        lib().release(id);
    }
    // The connection stays open for the next request.
    EXPECT_EQ(openConnections(), *first);
    const auto posted = service().requests("POST", "/echo");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].body, "first body");
    const auto put = service().requests("PUT", "/echo");
    ASSERT_EQ(put.size(), 1);
    EXPECT_EQ(put[0].body, large);
}

TEST_F(ConnectionReuseTest, RequestsOnSeveralThreadsEachGetTheirOwnAnswer) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 12;
    const uint32_t activeBefore = lib().active();
    std::mutex faultsMutex;
    QStringList faults;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &faultsMutex, &faults] {
            for (int round = 0; round < kRounds; ++round) {
                // Sizes and bodies differ per thread and round, so an answer
                // given to the wrong request shows.
                const QString fault =
                    (t + round) % 2 == 0
                        ? fetchBytes(1000 + t * 997 + round * 131)
                        : echo(QStringLiteral("thread %1 round %2 ").arg(t).arg(round).toUtf8().repeated(40));
                if (!fault.isEmpty()) {
                    std::lock_guard lock(faultsMutex);
                    faults << QStringLiteral("thread %1 round %2: %3").arg(t).arg(round).arg(fault);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    EXPECT_EQ(lib().active(), activeBefore);
    EXPECT_EQ(service().requests("GET", "/echo").size() + service().requests("POST", "/echo").size(),
              kThreads * kRounds / 2);
    // Connections kept for reuse still work after the crowd.
    EXPECT_EQ(fetchBytes(4321), QString());
}

// A transfer that broke off leaves no connection behind in a half-used state:
// the connection it used closes, and the next request gets a clean one.
TEST_F(ConnectionReuseTest, BrokenTransfersCloseTheirConnection) {
    service().script({.path = "/stalling", .body = QByteArray(100000, 's'), .stallAfterBytes = 1000, .stallMs = 20000});
    service().script({.path = "/dropping", .body = QByteArray(50000, 'd'), .dropAfterBytes = 20000});
    Script fatHead{.path = "/fat-head"};
    for (int i = 0; i < 40; ++i) {
        fatHead.headers.append({"x-filler-" + QByteArray::number(i), QByteArray(8000, 'h')});
    }
    service().script(fatHead);
    uint8_t buffer[VERDANE_HTTP_BUFFER_SIZE];
    struct Case {
        const char* name;
        QString path;
        std::function<void(int64_t)> breakOff;
    };
    const Case cases[] = {
        {"cancelled in a stalled body", "/stalling",
         [&](int64_t id) {
             ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
             EXPECT_GT(lib().read(id, buffer, sizeof buffer), 0);
             lib().cancel(id);
             EXPECT_EQ(lib().read(id, buffer, sizeof buffer), -1);
             EXPECT_EQ(lib().error(id), 12017u);
         }},
        {"released with the body unread", "/bytes/1048576",
         [](int64_t id) { ASSERT_EQ(lib().receive(id), 1) << lib().error(id); }},
        {"dropped by the server mid-body", "/dropping",
         [](int64_t id) {
             ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
             int32_t last = 0;
             EXPECT_EQ(lib().readBody(id, last).size(), 20000);
             EXPECT_EQ(last, -1);
         }},
        {"head refused as too large", "/fat-head", [](int64_t id) { EXPECT_EQ(lib().receive(id), 0); }},
    };
    for (const Case& c : cases) {
        // A finished request first, so the broken one runs on a kept connection.
        ASSERT_EQ(fetchBytes(10), QString()) << c.name;
        ASSERT_EQ(openConnections().size(), 1u) << c.name;
        const int64_t id = lib().open(service().url(c.path), QStringLiteral("GET"), 0, 5000, 5000, 60000);
        ASSERT_EQ(lib().sendLines(id), 1) << c.name << ": " << lib().error(id);
        c.breakOff(id);
        lib().release(id);
        EXPECT_TRUE(openConnections().empty()) << c.name;
        EXPECT_EQ(fetchBytes(3000), QString()) << c.name;
        EXPECT_EQ(openConnections().size(), 1u) << c.name;
    }
}

// An answer that ends its connection leaves nothing to reuse; the next
// request opens a new connection instead of writing into a closed one.
TEST_F(ConnectionReuseTest, ConnectionTheServerEndsIsNotKept) {
    service().script({.path = "/closing", .headers = {{"Connection", "close"}}, .body = QByteArray("last words")});
    ASSERT_EQ(fetchBytes(10), QString());
    const int64_t id = lib().open(service().url("/closing"));
    ASSERT_EQ(lib().sendLines(id), 1) << lib().error(id);
    ASSERT_EQ(lib().receive(id), 1) << lib().error(id);
    int32_t last = -1;
    EXPECT_EQ(lib().readBody(id, last), "last words");
    EXPECT_EQ(last, 0);
    lib().release(id);
    EXPECT_TRUE(openConnections().empty());
    EXPECT_EQ(fetchBytes(2000), QString());
    EXPECT_EQ(openConnections().size(), 1u);
}

}  // namespace
}  // namespace verdane::test
