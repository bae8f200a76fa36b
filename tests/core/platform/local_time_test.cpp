// Local time through the zone read once: conversions use the zone given by
// the source, keep it until it is read again, and follow a changed zone file
// and an application that becomes active.
#include "core/platform/local_time.h"

#include "tests/support/async.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        localTime::setZoneSource([this] { return QTimeZone(systemZone); });
    }
    void TearDown() override { localTime::setZoneSource({}); }

    QByteArray systemZone = "Asia/Shanghai";
};

TEST_F(LocalTimeTest, ConversionsUseTheZoneReadUntilItIsReadAgain) {
    // 2026-01-15 04:00 UTC: noon in Shanghai, 23:00 the day before in New York.
    const QDateTime instant(QDate(2026, 1, 15), QTime(4, 0), Qt::UTC);
    struct Case {
        QByteArray zone;
        QDate date;
        QTime time;
    };
    const QList<Case> cases = {{"Asia/Shanghai", {2026, 1, 15}, {12, 0}},
                               {"America/New_York", {2026, 1, 14}, {23, 0}},
                               {"Europe/Berlin", {2026, 1, 15}, {5, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.toStdString());
        const QByteArray previous = localTime::zone().id();
        systemZone = c.zone;
        // The system's zone changed, but nothing reads it again on its own.
        EXPECT_EQ(localTime::zone().id(), previous);
        EXPECT_EQ(localTime::refresh(), previous != c.zone);
        EXPECT_FALSE(localTime::refresh());  // read again, nothing changed
        EXPECT_EQ(localTime::zone().id(), c.zone);

        const QDateTime local = localTime::toLocal(instant);
        EXPECT_EQ(local.date(), c.date);
        EXPECT_EQ(local.time(), c.time);
        EXPECT_EQ(local, instant);
        EXPECT_EQ(localTime::fromMSecsSinceEpoch(instant.toMSecsSinceEpoch()).time(), c.time);
        EXPECT_EQ(localTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch()).date(), c.date);
        EXPECT_EQ(localTime::at(c.date, c.time), instant);
        EXPECT_EQ(localTime::today(), localTime::now().date());
        EXPECT_EQ(localTime::now().timeZone().id(), c.zone);
    }
}

TEST_F(LocalTimeTest, AReplacedZoneFileAndAnActiveApplicationReadTheZoneAgain) {
    QTemporaryDir etc;
    const QString zoneFile = etc.filePath(QStringLiteral("localtime"));
    const auto write = [&](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(zoneFile, "Asia/Shanghai");
    localTime::refresh();
    localTime::followZoneChanges(zoneFile);

    // A zone change replaces the file (a new link renamed over the old one).
    systemZone = "America/New_York";
    write(zoneFile + QStringLiteral(".new"), "America/New_York");
    ASSERT_TRUE(QFile::remove(zoneFile));
    ASSERT_TRUE(QFile::rename(zoneFile + QStringLiteral(".new"), zoneFile));
    EXPECT_TRUE(spinUntil([] { return localTime::zone().id() == "America/New_York"; }));

    // The replaced file is watched again: a second change is followed too.
    systemZone = "Europe/Berlin";
    write(zoneFile, "Europe/Berlin");
    EXPECT_TRUE(spinUntil([] { return localTime::zone().id() == "Europe/Berlin"; }));

    // A change the watch cannot see is read when the application becomes active.
    systemZone = "Asia/Tokyo";
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    Q_EMIT application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(localTime::zone().id(), QByteArray("Asia/Tokyo"));
}

}  // namespace
}  // namespace verdane::test
