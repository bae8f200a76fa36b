#include "core/diagnostics/diagnostic_store.h"

#include "tests/support/diagnostic_store_fixture.h"
#include "tests/support/qt_printers.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <vector>

namespace verdane::test {
namespace {

using DiagnosticStoreTest = DiagnosticStoreFixture;

TEST_F(DiagnosticStoreTest, KeepsTheNewest400Events) {
    auto store = initializedStore();
    QStringList ids;
    for (int i = 0; i < 401; ++i) {
        const NetworkDiagnostic added = event(now.addSecs(-1000 + i));
        ids << added.id;
        store->add(added);
    }
    const QList<NetworkDiagnostic> events = store->events();
    ASSERT_EQ(events.size(), 400);
    EXPECT_EQ(events.first().id, ids.last());
    EXPECT_EQ(events.last().id, ids[1]);
    EXPECT_FALSE(store->findById(ids[0]).has_value());

    const Json stored = logAfterClosing(store);
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 400u);
    EXPECT_EQ(stored.front()["id"], ids[1].toStdString());
    EXPECT_EQ(stored.back()["id"], ids.last().toStdString());
}

struct AddOrderCase {
    const char* name;
    // Seconds before now of each added event, in the order they are added.
    std::vector<int> ages;
};

// Whatever the order of adds, the store keeps the 400 newest in time order,
// events of the same time in the order they came.
TEST_F(DiagnosticStoreTest, KeepsTheNewestInTimeOrderWhateverTheAddOrder) {
    const auto range = [](int from, int count, int step) {
        std::vector<int> ages;
        for (int i = 0; i < count; ++i) {
            ages.push_back(from + i * step);
        }
        return ages;
    };
    const auto joined = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<AddOrderCase> cases{
        {"newest last", range(450, 450, -1)},
        {"newest first", range(1, 450, 1)},
        {"full, then one older than all", joined(range(400, 400, -1), {900})},
        {"full, then one in the middle", joined(range(400, 400, -1), {200})},
        {"full, then ties with the newest and the oldest", joined(range(400, 400, -1), {1, 1, 400, 400})},
        {"all at one time", std::vector<int>(405, 30)},
        {"interleaved", joined(range(300, 150, -2), range(299, 150, -2))},
    };
    for (const AddOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logPath());
        auto store = initializedStore();
        std::vector<std::pair<int, QString>> added;
        for (int age : c.ages) {
            const NetworkDiagnostic one = event(now.addSecs(-age));
            added.emplace_back(age, one.id);
            store->add(one);
        }
        std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList expected;
        for (auto it = added.crbegin(); it != added.crend() && expected.size() < DiagnosticStore::kMaximumEvents;
             ++it) {
            expected << it->second;
        }
        QStringList kept;
        for (const NetworkDiagnostic& one : store->events()) {
            kept << one.id;
        }
        EXPECT_EQ(kept, expected);
        const Json stored = logAfterClosing(store);
        ASSERT_EQ(stored.size(), std::size_t(expected.size()));
        EXPECT_EQ(stored.front()["id"], expected.last().toStdString());
        EXPECT_EQ(stored.back()["id"], expected.first().toStdString());
    }
}

TEST_F(DiagnosticStoreTest, DropsEventsOlderThanSevenDays) {
    auto store = initializedStore();
    const NetworkDiagnostic tooOld = event(now.addSecs(-604801));
    const NetworkDiagnostic sevenDays = event(now.addSecs(-604800));
    const NetworkDiagnostic recent = event(now.addSecs(-60));
    store->add(recent);
    store->add(tooOld);
    store->add(sevenDays);
    QList<NetworkDiagnostic> events = store->events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].id, recent.id);
    EXPECT_EQ(events[1].id, sevenDays.id);

    now = now.addSecs(1);
    events = store->events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].id, recent.id);
}

TEST_F(DiagnosticStoreTest, ReloadsStoredEventsAndMergesEarlyOnes) {
    auto first = initializedStore();
    const NetworkDiagnostic older = event(now.addSecs(-30), QStringLiteral("NET_DNS_FAILED"));
    const NetworkDiagnostic newer = event(now.addSecs(-10));
    first->add(newer);
    first->add(older);
    first.reset();

    DiagnosticStore second(options());
    const NetworkDiagnostic early = event(now.addSecs(-20));
    second.add(early);  // before initialisation: kept in memory, merged later
    await(second.initialize());
    const QList<NetworkDiagnostic> events = second.events();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].id, newer.id);
    EXPECT_EQ(events[1].id, early.id);
    EXPECT_EQ(events[2].id, older.id);
    EXPECT_EQ(events[2].code, QStringLiteral("NET_DNS_FAILED"));
    EXPECT_TRUE(second.persistentLogAvailable());
    EXPECT_FALSE(second.damagedPreviousLog());
    EXPECT_EQ(second.logFilePath(), logPath());
}

// The start reads the log and writes it again only when it no longer says
// what the store keeps; a start that changes nothing leaves the file as it was.
TEST_F(DiagnosticStoreTest, AStartRewritesTheLogOnlyWhenWhatIsKeptChanged) {
    auto fresh = initializedStore();
    fresh.reset();
    EXPECT_FALSE(QFile::exists(logPath()));  // nothing stored, nothing written

    auto first = initializedStore();
    first->add(event(now.addSecs(-3600)));
    first->add(event(now.addSecs(-60)));
    first.reset();
    // Spaces the store never writes show whether the file was written again.
    const QByteArray spaced = "  " + logBytes() + "  ";
    writeLog(spaced);
    {
        auto unchanged = initializedStore();
        EXPECT_EQ(unchanged->events().size(), 2);
        unchanged.reset();
        EXPECT_EQ(logBytes(), spaced);
    }
    // A week later the older event has expired: the file loses it at the start.
    now = now.addSecs(604800 - 60);
    auto later = initializedStore();
    EXPECT_EQ(later->events().size(), 1);
    const Json kept = logAfterClosing(later);
    ASSERT_TRUE(kept.is_array());
    EXPECT_EQ(kept.size(), 1u);
}

// The log keeps each event's text between writes: after adds, drops and a
// second event under an id already logged, every write still says exactly
// what a dump of all kept events says.
TEST_F(DiagnosticStoreTest, EveryWriteIsTheDumpOfWhatIsKept) {
    auto store = initializedStore();
    const auto dumpOfKept = [&] {
        Json all = Json::array();
        const QList<NetworkDiagnostic> newestFirst = store->events();
        for (auto event = newestFirst.crbegin(); event != newestFirst.crend(); ++event) {
            all.push_back(event->toJson());
        }
        return QByteArray::fromStdString(all.dump());
    };
    const auto written = [&] {
        const QByteArray expected = dumpOfKept();
        return QTest::qWaitFor([&] { return logBytes() == expected; }, 5000);
    };
    for (int i = 0; i < 390; ++i) {
        store->add(event(now.addSecs(-2000 + i)));
    }
    ASSERT_TRUE(written());

    NetworkDiagnostic first = event(now.addSecs(-10));
    store->add(first);
    NetworkDiagnostic again = first;  // the same request's later failure: same id, other code
    again.at = now.addSecs(-9);
    again.code = QStringLiteral("NET_RECEIVE_TIMEOUT");
    again.status.reset();
    store->add(again);
    for (int i = 0; i < 20; ++i) {
        store->add(event(now.addSecs(-8 + i % 8), QStringLiteral("HTTP_ERROR")));
    }
    ASSERT_EQ(store->events().size(), 400);
    ASSERT_TRUE(written());
    const Json stored = Json::parse(logBytes().toStdString());
    ASSERT_EQ(stored.size(), 400u);
    std::vector<std::string> codesOfFirst;
    for (const Json& kept : stored) {
        if (kept["id"] == first.id.toStdString()) {
            codesOfFirst.push_back(kept["code"].get<std::string>());
        }
    }
    EXPECT_EQ(codesOfFirst, (std::vector<std::string>{"OK", "NET_RECEIVE_TIMEOUT"}));

    now = now.addSecs(604800 - 5);  // the older events expire
    store->add(event(now));
    ASSERT_TRUE(written());
    EXPECT_LT(store->events().size(), 400);
}

TEST_F(DiagnosticStoreTest, InitializesOnce) {
    auto store = std::make_unique<DiagnosticStore>(options());
    QSignalSpy changed(store.get(), &DiagnosticStore::changed);
    QCoro::Task<> firstCall = store->initialize();
    QCoro::Task<> secondCall = store->initialize();
    await(std::move(secondCall));
    await(std::move(firstCall));
    store->add(event(now));
    await(store->initialize());  // does not load the file again over the new event
    EXPECT_EQ(store->events().size(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DiagnosticStoreTest, DamagedLogIsGivenUpAndReplaced) {
    QByteArray oversized = "[" + QByteArray(1048575, ' ') + "]";
    oversized.append(' ');  // 1048577 bytes: valid JSON, but too long to read
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"object instead of array", R"({"events": []})"},
        {"not JSON", "[{\"id\": "},
        {"invalid UTF-8", "[\"\xff\xfe\"]"},
        {"longer than 1 MiB", oversized},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeLog(bytes);
        auto store = std::make_unique<DiagnosticStore>(options());
        const NetworkDiagnostic early = event(now);
        store->add(early);
        await(store->initialize());
        EXPECT_TRUE(store->damagedPreviousLog());
        EXPECT_TRUE(store->persistentLogAvailable());
        ASSERT_EQ(store->events().size(), 1);
        const Json replaced = logAfterClosing(store);
        ASSERT_TRUE(replaced.is_array());
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced[0]["id"], early.id.toStdString());
    }
}

TEST_F(DiagnosticStoreTest, ExactlyOneMebibyteIsStillRead) {
    QByteArray bytes = "[" + QByteArray::fromStdString(event(now).toJson().dump()) + "]";
    bytes.insert(1, QByteArray(1048576 - bytes.size(), ' '));
    ASSERT_EQ(bytes.size(), 1048576);
    writeLog(bytes);
    auto store = initializedStore();
    EXPECT_FALSE(store->damagedPreviousLog());
    EXPECT_EQ(store->events().size(), 1);
}

TEST_F(DiagnosticStoreTest, StoredElementsPassTheSanitiserAndOnly400AreRead) {
    Json stored = Json::array();
    stored.push_back(Json{{"id", "not-an-id"}, {"at", "2026-12-15T02:00:00Z"}, {"code", "OK"}});
    stored.push_back("free text");
    Json withExtras = event(now.addSecs(-100)).toJson();
    withExtras["authorization"] = "Bearer eyJhbGciOiJIUzI1NiJ9.secret";
    withExtras["method"] = "BREW";
    stored.push_back(withExtras);
    for (int i = 0; i < 397; ++i) {
        stored.push_back(event(now.addSecs(-99 + i / 10)).toJson());
    }
    const NetworkDiagnostic beyond = event(now);
    stored.push_back(beyond.toJson());  // element 401
    writeLog(QByteArray::fromStdString(stored.dump()));

    auto store = initializedStore();
    EXPECT_FALSE(store->damagedPreviousLog());
    const QList<NetworkDiagnostic> events = store->events();
    EXPECT_EQ(events.size(), 398);
    EXPECT_FALSE(store->findById(beyond.id).has_value());
    const std::optional<NetworkDiagnostic> kept = store->findById(QString::fromStdString(withExtras["id"]));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->method, QStringLiteral("OTHER"));
    store.reset();
    EXPECT_FALSE(logBytes().contains("eyJhbGciOiJIUzI1NiJ9"));
    EXPECT_FALSE(logBytes().contains("authorization"));
}

TEST_F(DiagnosticStoreTest, WorksInMemoryWithoutASupportFolder) {
    QFile blocker(support.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString& folder : {QString(), blocker.fileName()}) {
        SCOPED_TRACE(folder.toStdString());
        DiagnosticStoreOptions memoryOnly = options();
        memoryOnly.supportFolder = [folder] { return folder; };
        DiagnosticStore store(memoryOnly);
        await(store.initialize());
        EXPECT_FALSE(store.persistentLogAvailable());
        EXPECT_TRUE(store.logFilePath().isEmpty());
        store.add(event(now));
        EXPECT_EQ(store.events().size(), 1);
        QSignalSpy changed(&store, &DiagnosticStore::changed);
        await(store.clear());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(store.events().isEmpty());
        EXPECT_FALSE(store.persistentLogAvailable());
    }
    EXPECT_FALSE(QFileInfo::exists(logPath()));
}

TEST_F(DiagnosticStoreTest, FailedWriteKeepsEventsAndTheNextWriteTriesAgain) {
    ASSERT_TRUE(QDir().mkpath(logPath()));  // a folder where the file belongs
    auto store = initializedStore();
    EXPECT_TRUE(store->damagedPreviousLog());
    EXPECT_FALSE(store->persistentLogAvailable());
    store->add(event(now.addSecs(-5)));
    EXPECT_EQ(store->events().size(), 1);

    ASSERT_TRUE(QDir(logPath()).removeRecursively());
    QSignalSpy changed(store.get(), &DiagnosticStore::changed);
    store->add(event(now));
    ASSERT_TRUE(changed.wait());
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->persistentLogAvailable(); }));
    const Json stored = logAfterClosing(store);
    ASSERT_TRUE(stored.is_array());
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(DiagnosticStoreTest, LogLongerThanOneMebibyteIsNotWritten) {
    auto store = initializedStore();
    const auto heavy = [&](int second) {
        NetworkDiagnostic event = this->event(now.addSecs(second));
        for (int frame = 0; frame < 6; ++frame) {
            event.frames << QStringLiteral("verdane/") + QString(60000, QLatin1Char('a' + frame)) +
                                QStringLiteral(".cpp:1:1");
        }
        return event;
    };
    const auto storedEvents = [&] {
        const Json stored = Json::parse(logBytes().toStdString(), nullptr, false);
        return stored.is_array() ? stored.size() : 0u;
    };
    store->add(heavy(-3));  // about 360 KB each
    store->add(heavy(-2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedEvents() == 2; }));
    EXPECT_TRUE(store->persistentLogAvailable());
    const QByteArray before = logBytes();

    store->add(heavy(-1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->persistentLogAvailable(); }));
    EXPECT_EQ(store->events().size(), 3);
    store.reset();
    EXPECT_EQ(logBytes(), before);
}

TEST_F(DiagnosticStoreTest, ClearEmptiesTheLogAndResetsTheDamageFlag) {
    writeLog("{}");
    auto store = initializedStore();
    store->add(event(now));
    ASSERT_TRUE(store->damagedPreviousLog());
    await(store->clear());
    EXPECT_FALSE(store->damagedPreviousLog());
    EXPECT_TRUE(store->events().isEmpty());
    EXPECT_TRUE(store->persistentLogAvailable());
    EXPECT_EQ(Json::parse(logBytes().toStdString()), Json::array());
}

TEST_F(DiagnosticStoreTest, AddNotifiesAfterTheCurrentWork) {
    auto store = initializedStore();
    QSignalSpy changed(store.get(), &DiagnosticStore::changed);
    store->add(event(now));
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(changed.count(), 1);

    store->add(NetworkDiagnostic{.id = QStringLiteral("nope"), .at = now, .code = QStringLiteral("OK")});
    EXPECT_EQ(store->events().size(), 1);
}

TEST_F(DiagnosticStoreTest, FillsInstallationFactsTheWriterLeftOut) {
    DiagnosticStoreOptions withVersion = options();
    withVersion.environmentInput = [] {
        return DiagnosticEnvironmentInput{.apiBaseAddress = QStringLiteral("https://api.example.com/api"),
                                          .version = std::pair{QStringLiteral("2.3.4"), QStringLiteral("56")},
                                          .operatingSystemVersionText = QStringLiteral("6.1.0-18-amd64 12.5")};
    };
    DiagnosticStore store(withVersion);
    await(store.initialize());
    NetworkDiagnostic fromUpdater = event(now);
    fromUpdater.appVersion = QStringLiteral("9.9.9");
    store.add(event(now.addSecs(-1)));
    store.add(fromUpdater);
    const QList<NetworkDiagnostic> events = store.events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].appVersion, QStringLiteral("9.9.9"));
    EXPECT_EQ(events[0].buildNumber, QStringLiteral("56"));
    EXPECT_EQ(events[1].appVersion, QStringLiteral("2.3.4"));
    EXPECT_EQ(events[1].osVersion, QStringLiteral("6.1.0 / 12.5"));
    EXPECT_TRUE(events[1].platform.has_value());
}

}  // namespace
}  // namespace verdane::test
