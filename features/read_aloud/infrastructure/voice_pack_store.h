#pragma once
// The downloadable neural voices: three packs in the application-support
// folder. A pack is downloaded, verified, unpacked into a staging folder,
// checked and renamed into place; before it, the runtime bundle it needs is
// installed. A folder counts as installed only with its marker and files.
#include "core/di/state_notifier.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "features/read_aloud/domain/one_shot_signal.h"
#include "features/read_aloud/domain/voice_pack_definition.h"
#include "features/read_aloud/infrastructure/cantonese_pack_download.h"
#include "features/read_aloud/infrastructure/voice_archive_installers.h"
#include "features/read_aloud/infrastructure/voice_runtime_store.h"

#include <QCoroTask>
#include <QSet>

#include <functional>
#include <optional>

namespace verdane {

struct VoicePackStoreState {
    bool busy = false;
    std::optional<QString> activePackId;
    bool installing = false;
    bool preparingRuntime = false;
    double progress = 0;
    // Raised after every completed download call and every removal.
    int revision = 0;

    bool operator==(const VoicePackStoreState&) const = default;
};

// Where the store finds its packs and runtimes, and how it downloads.
struct VoicePackStoreOptions {
    // The user's application-support folder.
    std::function<QString()> supportFolder;
    QList<VoicePackDefinition> packs = voicePackDefinitions();
    VoiceRuntimeTable runtimes = voiceRuntimeTable();
    QString target = voiceRuntimeTarget();
    // The store's own client; made when none is given.
    std::shared_ptr<HttpClient> client;
    qint64 archiveBytes = 209715200;  // 200 MiB
    qint64 runtimeArchiveBytes = VoiceRuntimeStore::archiveCap;
    VoicePackLimits packLimits;
    VoiceRuntimeLimits runtimeLimits;
    // The files of the Cantonese pack, fetched one by one.
    QList<CantonesePackFile> cantoneseFiles = cantonesePackFiles();
    CantonesePackLimits cantoneseLimits;
};

// The installed model folder and the runtime folder of a pack.
struct VoicePackInstallation {
    QString modelFolder;
    QString runtimeFolder;
};

class VoicePackStore : public StateNotifier<VoicePackStoreState> {
public:
    static constexpr const char* retiredPackId = "kokoro-zh-en-v1.1-int8";

    explicit VoicePackStore(VoicePackStoreOptions options);

    // The application-support folder + "voice_packs" (not created).
    QString root() const;
    const QList<VoicePackDefinition>& packs() const { return options_.packs; }
    const VoicePackDefinition* pack(const QString& id) const;
    // What this build lacks to download the pack: the build settings it does
    // not pin (for the runtime and the pack), empty when it can be downloaded.
    QStringList missingPins(const VoicePackDefinition& pack) const;

    // Installs the pack and its runtime; returns at once while another download runs.
    QCoro::Task<> download(VoicePackDefinition pack);
    // Cancels a running download with the reason "cancelled".
    void cancel();
    // Deletes an installed pack; nothing while a download runs.
    QCoro::Task<> remove(VoicePackDefinition pack);
    void dispose() override;
    // Removes the pack retired by earlier versions; calls during a run share it.
    QCoro::Task<> clearRetiredCache();

    QCoro::Task<std::optional<VoicePackInstallation>> verifiedInstallation(VoicePackDefinition pack);
    // The ids of the installed packs, in one check that verifies each runtime bundle once.
    QCoro::Task<QSet<QString>> installedPackIds();
    QCoro::Task<std::optional<QString>> installedPath(VoicePackDefinition pack);
    QCoro::Task<std::optional<QString>> runtimePath(VoicePackDefinition pack);

    // The installation rule of a pack folder, blocking.
    static bool packInstalledBlocking(const QString& folder, const VoicePackDefinition& pack);

private:
    QCoro::Task<> runDownload(VoicePackDefinition pack, std::shared_ptr<CancelToken> token);
    std::optional<VoiceRuntimeBundle> runtimeFor(const VoicePackDefinition& pack) const;
    VoiceRuntimeStore runtimeStore() const;
    void change(const std::function<void(VoicePackStoreState&)>& edit);

    VoicePackStoreOptions options_;
    std::shared_ptr<CancelToken> token_;
    std::shared_ptr<OneShotSignal> clearing_;
    bool disposed_ = false;
};

// Downloaded voices exist on every platform but HarmonyOS.
bool supportsDownloadedVoices();

}  // namespace verdane
