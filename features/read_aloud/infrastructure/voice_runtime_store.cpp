/*
 * Installs runtime bundles, each in a folder named by its id, and verifies them by hashing the
 * listed files. A download queues behind an earlier one for the same folder in this process, takes
 * a lock file against other processes, and checks again whether the bundle is there before
 * fetching it. The archive is downloaded and unpacked in a new staging folder that is renamed at
 * the end, so unfinished work does not appear under the final name.
 */
#include "features/read_aloud/infrastructure/voice_runtime_store.h"

#include "core/platform/blocking_work.h"
#include "core/platform/file_lock.h"
#include "features/read_aloud/domain/one_shot_signal.h"
#include "features/read_aloud/infrastructure/speech_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>

namespace verdane {
namespace {

// The install running for each bundle folder of this process.
QHash<QString, std::shared_ptr<OneShotSignal>>& pendingInstalls() {
    // Shared by all store objects, which matters because the pack store builds a new one for each
    // use. The table has no lock of its own: use it from one thread and keep it out of worker
    // lambdas.
    static QHash<QString, std::shared_ptr<OneShotSignal>> pending;
    return pending;
}

// A missing or unreadable marker reads as empty, which matches no real digest, so the folder
// counts as not installed.
QString readMarker(const QString& folder) {
    QFile marker(folder + QLatin1Char('/') + QLatin1String(verifiedMarkerName));
    return marker.open(QIODevice::ReadOnly) ? QString::fromUtf8(marker.readAll()) : QString();
}

// Staging names end in a random part, so leftovers are found by prefix. The prefix includes
// ".staging-", so id "a" does not catch "a2.staging-x". Call this only with the bundle's lock
// held, or it could delete the folder of an install running in another process.
void removeStagingFolders(const QString& root, const QString& id) {
    const QString prefix = id + QStringLiteral(".staging-");
    for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.fileName().startsWith(prefix)) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        }
    }
}

}  // namespace

VoiceRuntimeStore::VoiceRuntimeStore(QString root, qint64 archiveBytes, VoiceRuntimeLimits limits)
    : root_(std::move(root)), archiveBytes_(archiveBytes), limits_(limits) {}

// Reads and hashes each listed library on every call, so run it on a worker. A link is refused
// even when its target has the right content: the files must lie in the folder themselves.
bool VoiceRuntimeStore::installedBlocking(const QString& folder, const VoiceRuntimeBundle& bundle) {
    if (!bundle.pinned() || readMarker(folder) != bundle.sha256) {
        return false;
    }
    for (const VoiceRuntimeFile& file : bundle.files) {
        const QString path = folder + QLatin1Char('/') + file.name;
        if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink() || fileSha256Blocking(path) != file.sha256) {
            return false;
        }
    }
    return true;
}

QCoro::Task<std::optional<QString>> VoiceRuntimeStore::installedPath(VoiceRuntimeBundle bundle) const {
    const QString folder = root_ + QLatin1Char('/') + bundle.id;
    auto checking = runBlocking([folder, bundle] { return installedBlocking(folder, bundle); });
    const bool installed = co_await std::move(checking);
    co_return installed ? std::optional<QString>(folder) : std::nullopt;
}

QCoro::Task<> VoiceRuntimeStore::download(VoiceRuntimeBundle bundle, std::shared_ptr<HttpClient> client,
                                          std::shared_ptr<CancelToken> token, std::function<void(double)> progress) {
    if (!bundle.pinned()) {
        // Nothing unpinned is downloaded.
        failInstall("VOICE_RUNTIME_CHECKSUM");
    }
    // Cleaned and absolute, so that roots written differently, such as "a/./b" and "a/b", share
    // one entry.
    const QString key = QDir::cleanPath(QFileInfo(root_ + QLatin1Char('/') + bundle.id).absoluteFilePath());
    // Looked up and replaced without suspending in between, which forms a chain: a third call
    // waits for the second, and the second for the first.
    auto earlier = pendingInstalls().value(key);
    auto mine = std::make_shared<OneShotSignal>();
    pendingInstalls().insert(key, mine);
    std::exception_ptr failure;
    try {
        if (earlier) {
            auto waiting = firstOf({earlier});
            try {
                // How the earlier install ended does not matter. If it succeeded, lockedInstall()
                // finds the bundle and returns; if it failed, this call makes its own attempt.
                co_await std::move(waiting);
            } catch (...) {
            }
        }
        throwIfCancelled(token);
        auto installing = lockedInstall(std::move(bundle), std::move(client), token, std::move(progress));
        co_await std::move(installing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed after a failure too, or the next call in the chain would never resume. The entry
    // is removed only if no later call has put its own signal there.
    mine->complete();
    if (pendingInstalls().value(key) == mine) {
        pendingInstalls().remove(key);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> VoiceRuntimeStore::lockedInstall(VoiceRuntimeBundle bundle, std::shared_ptr<HttpClient> client,
                                               std::shared_ptr<CancelToken> token,
                                               std::function<void(double)> progress) {
    const QString root = root_;
    const qint64 cap = archiveBytes_;
    const VoiceRuntimeLimits limits = limits_;
    QDir().mkpath(root);
    // The lock waits on a worker, and serialises installs between processes.
    auto locking = FileLock::acquire(root + QLatin1Char('/') + bundle.id + QStringLiteral(".lock"));
    // Held until this coroutine ends, so it covers the removal of leftovers, the rename and the
    // cleanup after a failure.
    FileLock lock = co_await std::move(locking);
    const QString folder = root + QLatin1Char('/') + bundle.id;
    // Checked under the lock, because another process may have installed the bundle while this one
    // waited.
    auto checking = runBlocking([folder, bundle] { return installedBlocking(folder, bundle); });
    const bool installed = co_await std::move(checking);
    if (installed) {
        co_return;
    }
    throwIfCancelled(token);
    // Leftovers of killed installs can hold whole runtimes: removed off the UI thread.
    auto preparing = runBlocking([root, id = bundle.id] {
        removeStagingFolders(root, id);
        QTemporaryDir staging(root + QLatin1Char('/') + id + QStringLiteral(".staging-XXXXXX"));
        if (!staging.isValid()) {
            throw FormatException(QStringLiteral("Cannot make a staging folder in ") + root);
        }
        // The folder must outlive this object; from here on the coroutine has to rename or delete
        // it.
        staging.setAutoRemove(false);
        return staging.path();
    });
    const QString stagingPath = co_await std::move(preparing);
    // Whatever ends the install before the rename, the staging folder goes, off the UI thread.
    std::exception_ptr failure;
    try {
        // Kept inside staging, so a failure removes it along with the folder. On success it is
        // deleted just before the rename and does not end up in the installed bundle.
        const QString archivePath = stagingPath + QStringLiteral("/download.tar.gz");
        auto downloading =
            downloadToFile(client, bundle.url, archivePath, token, [token, cap, progress](qint64 r, qint64 t) {
                if (r > cap) {
                    token->cancel(QStringLiteral("Runtime archive too large"));
                }
                if (progress) {
                    progress(t < 1 ? 0.0 : std::clamp(double(r) / double(t), 0.0, 1.0));
                }
            });
        co_await std::move(downloading);
        throwIfCancelled(token);
        auto unpacking = runBlocking([archivePath, stagingPath, bundle, limits] {
            installVoiceRuntime(archivePath, stagingPath, bundle, limits);
        });
        co_await std::move(unpacking);
        // The last point where a cancel counts; unpacking itself is not given the token.
        throwIfCancelled(token);
        auto placing = runBlocking([archivePath, stagingPath, folder] {
            QFile::remove(archivePath);
            if (QFileInfo::exists(folder)) {
                QDir(folder).removeRecursively();
            }
            if (!QDir().rename(stagingPath, folder)) {
                throw FormatException(QStringLiteral("Cannot move the runtime into ") + folder);
            }
        });
        co_await std::move(placing);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a successful rename nothing is left at the staging path, so only a failure needs this
    // cleanup.
    if (failure) {
        auto removing = runBlocking([stagingPath] { QDir(stagingPath).removeRecursively(); });
        co_await std::move(removing);
        std::rethrow_exception(failure);
    }
}

}  // namespace verdane
