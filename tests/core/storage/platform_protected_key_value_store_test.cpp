#include "core/storage/platform_protected_key_value_store.h"

#include "core/error/platform_errors.h"
#include "tests/core/storage/full_filesystem.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

// A sealed session of a few hundred bytes used to be renamed over the old one
// empty on a full disk, and neither could be read afterwards.
TEST(PlatformProtectedKeyValueStore, WriteOnAFullDiskFailsAndTheOldValueStillReads) {
    test::FullFilesystem disk;
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    const QString folder = disk.filePath(QStringLiteral("protected_storage"));
    const QString key = QStringLiteral("verdane.auth.v146.session.head");
    const QString older = QStringLiteral("{\"id\":\"old\",\"count\":1,\"bytes\":100}");
    await(PlatformProtectedKeyValueStore(folder).write(key, older));
    for (const qsizetype size : {qsizetype(200), qsizetype(30000)}) {
        disk.fill();
        EXPECT_THROW(await(PlatformProtectedKeyValueStore(folder).write(key, QString(size, QLatin1Char('n')))),
                     StateError)
            << size;
        disk.release();
        EXPECT_EQ(await(PlatformProtectedKeyValueStore(folder).read(key)), older) << size;
    }
    await(PlatformProtectedKeyValueStore(folder).write(key, QStringLiteral("new")));
    EXPECT_EQ(await(PlatformProtectedKeyValueStore(folder).read(key)), QStringLiteral("new"));
}

}  // namespace
}  // namespace verdane
