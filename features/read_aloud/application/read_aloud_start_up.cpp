/*
 * One coroutine turns the stored text into usable preferences, the other runs a pack store just
 * long enough to clear the old cache. They share nothing.
 */
#include "features/read_aloud/application/read_aloud_start_up.h"

#include "core/platform/app_folders.h"
#include "core/platform/logging.h"
#include "core/storage/preferences_store.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"

namespace verdane {

QCoro::Task<ReadAloudPreferences> readStartUpReadAloudPreferences(std::shared_ptr<PreferencesStore> preferences) {
    const QString key = QString::fromLatin1(readAloudPreferencesKey);
    std::optional<QString> stored;
    // After a failed read `stored` stays empty, so the defaults are returned and the write below
    // is skipped.
    try {
        stored = preferences->getString(key);
    } catch (const std::exception& error) {
        qCDebug(lcApp).noquote() << "Ignoring the stored read-aloud preferences:" << error.what();
    }
    const ReadAloudPreferences normalised = ReadAloudPreferences::fromStored(stored);
    // The comparison is on the text itself, so a different member order, extra white space or a
    // clamped speed also causes a write.
    if (stored && *stored != normalised.encode()) {
        auto writing = preferences->setString(key, normalised.encode());
        co_await std::move(writing);
    }
    co_return normalised;
}

QCoro::Task<> clearRetiredVoiceCacheAtStartUp() {
    if (!supportsDownloadedVoices()) {
        co_return;
    }
    // A store of its own, not the container's, which is why it is disposed below, also after a
    // logged failure.
    auto store = std::make_shared<VoicePackStore>(
        VoicePackStoreOptions{.supportFolder = [] { return AppFolders::applicationSupport(); }});
    try {
        auto clearing = store->clearRetiredCache();
        co_await std::move(clearing);
    } catch (const std::exception& error) {
        qCDebug(lcApp).noquote() << QStringLiteral("Unable to remove retired voice cache: ") + QString::fromUtf8(error.what());
    }
    store->dispose();
}

}  // namespace verdane
