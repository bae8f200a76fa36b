#pragma once
// The worker behind the self-update: reads the signed manifest, downloads an
// installer into the runner's cache directory (resuming a partial file,
// streamed to disk, proved by size and SHA-256), prunes old files and hands
// a proven installer to the runner. It keeps nothing between calls but the
// files of the cache; progress and cancellation come from the caller.
#include "features/updates/domain/update_manifest.h"
#include "features/updates/domain/update_manifest_verifier.h"
#include "features/updates/infrastructure/https_update_transport.h"
#include "features/updates/infrastructure/update_native.h"
#include "features/updates/infrastructure/update_read_retry.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>

namespace verdane {

class UpdateService : public std::enable_shared_from_this<UpdateService> {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    struct Options {
        // The wait between read attempts; a timer unless given.
        UpdateRetryDelay retryDelay;
        // "Now" for pruning; the system clock unless given.
        std::function<QDateTime()> clock;
    };

    UpdateService(std::shared_ptr<HttpsUpdateTransport> transport, std::shared_ptr<UpdateNative> native,
                  UpdateManifestVerifier verifier, Options options = {});

    HttpsUpdateTransport& transport() { return *transport_; }
    UpdateNative& native() { return *native_; }
    const UpdateManifestVerifier& verifier() const { return verifier_; }

    QCoro::Task<UpdateManifest> manifest(std::shared_ptr<UpdateCancellation> cancellation);
    // The path of the finished installer in the cache directory.
    QCoro::Task<QString> download(UpdateArtifact artifact, std::shared_ptr<UpdateCancellation> cancellation,
                                  Progress progress);
    // The file exists, has the artifact's size and its SHA-256; read on a worker.
    static QCoro::Task<bool> verified(QString file, UpdateArtifact artifact);
    // Deletes installers and partial files of other artifacts older than 14 days.
    void pruneCache(const QString& directory, const QString& keepName) const;
    // The runner's answer to "install" once the host may take this installer
    // and the file is proved again.
    QCoro::Task<QString> install(QString file, UpdateArtifact artifact, QString language, qint64 minimumBuild);

private:
    struct Restart;
    QCoro::Task<UpdateManifest> readManifest(std::shared_ptr<UpdateCancellation> cancellation);
    QCoro::Task<QString> fetchLoop(UpdateArtifact artifact, std::shared_ptr<UpdateCancellation> cancellation,
                                   Progress progress, std::shared_ptr<Restart> restart, QString partial,
                                   QString target);
    QCoro::Task<> downloadBytes(UpdateArtifact artifact, std::shared_ptr<UpdateCancellation> cancellation,
                                qint64 offset, QString partial, Progress progress);

    std::shared_ptr<HttpsUpdateTransport> transport_;
    std::shared_ptr<UpdateNative> native_;
    UpdateManifestVerifier verifier_;
    Options options_;
};

}  // namespace verdane
