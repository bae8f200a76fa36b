/*
 * Takes an update through three calls: manifest() reads and verifies its description, download()
 * brings the installer to its final name in the cache, and install() checks host and file again
 * before the runner gets it. download() takes the lock, then has readWithRetry run fetchLoop,
 * which calls downloadBytes until the partial file passes verified() and can be renamed. A shared
 * Restart carries the decision to begin again at byte 0 across those attempts. Coroutines that use
 * the service after an await hold a shared_ptr to it, so it must be owned by one.
 */
#include "features/updates/infrastructure/update_service.h"

#include "core/network/upload/file_system_exception.h"
#include "core/platform/blocking_work.h"
#include "core/platform/file_lock.h"
#include "core/platform/settled.h"
#include "core/patterns/anchored_expression.h"
#include "features/updates/domain/update_failure.h"
#include "features/updates/infrastructure/update_file_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace verdane {
namespace {

// 14 days × 86,400 seconds = 1,209,600.
constexpr qint64 kPruneAgeSeconds = 1209600;
// 1 << 20 is 1,048,576 bytes: hashing needs one such block in memory, however large the installer
// is.
constexpr qint64 kHashBlock = 1 << 20;

[[noreturn]] void fail(const QString& code, std::optional<int> status = std::nullopt) {
    throw UpdateFailure(code, status);
}

bool isSymbolicLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// A missing file counts as 0 bytes, which makes fetchLoop download from the start.
qint64 fileLength(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// "bytes offset-(size−1)/size" exactly.
bool rangeFits(const std::optional<QString>& contentRange, qint64 offset, qint64 size) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("bytes (\\d+)-(\\d+)/(\\d+)"));
    // Offset 0 never fits, so downloadBytes takes a file from its first byte only out of a 200
    // answer.
    if (!contentRange || offset <= 0) {
        return false;
    }
    const QRegularExpressionMatch match = pattern.match(*contentRange);
    if (!match.hasMatch()) {
        return false;
    }
    bool first = false, last = false, total = false;
    const qint64 from = match.captured(1).toLongLong(&first);
    const qint64 to = match.captured(2).toLongLong(&last);
    const qint64 whole = match.captured(3).toLongLong(&total);
    // For offset 400 of 1000 bytes only "bytes 400-999/1000" passes. The three flags reject
    // numbers too large for qint64, which toLongLong() would otherwise turn into 0.
    return first && last && total && from == offset && to == size - 1 && whole == size;
}

// Removes a file that may be large, on a worker; a file that is not there is no failure.
QCoro::Task<> removeFile(QString path) {
    auto removing = runBlocking([path] {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            throw FileSystemException(QStringLiteral("Cannot remove an unproved file"), path);
        }
    });
    co_await std::move(removing);
}

bool isRangeRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFailure& failure) {
        return failure.code() == updateCode::rangeInvalid;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Outlives a single fetchLoop call, because readWithRetry starts the loop anew after a retryable
// failure. forceRestart makes the next transfer ignore the partial file; restartedOnce is never
// cleared, so one download() restarts this way at most once.
struct UpdateService::Restart {
    bool forceRestart = false;
    bool restartedOnce = false;
};

UpdateService::UpdateService(std::shared_ptr<HttpsUpdateTransport> transport, std::shared_ptr<UpdateNative> native,
                             UpdateManifestVerifier verifier, Options options)
    : transport_(std::move(transport)),
      native_(std::move(native)),
      verifier_(std::move(verifier)),
      options_(std::move(options)) {
    if (!options_.retryDelay) {
        options_.retryDelay = timerRetryDelay();
    }
    if (!options_.clock) {
        options_.clock = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

QCoro::Task<UpdateManifest> UpdateService::manifest(std::shared_ptr<UpdateCancellation> cancellation) {
    const std::shared_ptr<UpdateService> self = shared_from_this();
    auto reading = readWithRetry<UpdateManifest>(
        cancellation, [self, cancellation] { return self->readManifest(cancellation); }, options_.retryDelay);
    UpdateManifest result = co_await std::move(reading);
    co_return result;
}

QCoro::Task<UpdateManifest> UpdateService::readManifest(std::shared_ptr<UpdateCancellation> cancellation) {
    const std::shared_ptr<UpdateService> self = shared_from_this();
    auto getting = transport_->get(transport_->trust().manifestUri(), cancellation);
    std::unique_ptr<UpdateResponse> response = co_await std::move(getting);
    // The failure is held until the response is closed, so success and failure share the one
    // close() after the try block.
    std::exception_ptr failure;
    QByteArray body;
    try {
        if (response->statusCode() == 404) {
            fail(updateCode::notPublished);
        }
        if (response->statusCode() != 200) {
            fail(updateCode::httpFailed, response->statusCode());
        }
        const qint64 declared = response->contentLength();
        if (declared > UpdateManifestVerifier::kMaximumBody) {
            fail(updateCode::manifestInvalid);
        }
        while (true) {
            auto reading = response->nextChunk();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk) {
                break;
            }
            if (cancellation->cancelled()) {
                fail(updateCode::cancelled);
            }
            // Measured before appending, so the buffer never outgrows the limit. With 500 bytes
            // declared, 480 followed by 40 makes 520 and is refused at once; a negative declared
            // length leaves only the fixed maximum in force.
            const qint64 length = body.size() + chunk->size();
            if (length > UpdateManifestVerifier::kMaximumBody || (declared >= 0 && length > declared)) {
                fail(updateCode::manifestInvalid);
            }
            body.append(*chunk);
        }
        if (cancellation->cancelled()) {
            fail(updateCode::cancelled);
        }
        // A short body gets its own exception because that one is retryable: 480 of 500 declared
        // bytes lead to another attempt, while too many bytes end the read as an invalid manifest.
        if (declared >= 0 && body.size() < declared) {
            throw UpdateIncompleteBody();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    response->close();
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Only a body that passed the length checks gets here, and it is verified as the exact bytes
    // received.
    co_return self->verifier_.verify(body);
}

QCoro::Task<QString> UpdateService::download(UpdateArtifact artifact, std::shared_ptr<UpdateCancellation> cancellation,
                                             Progress progress) {
    const std::shared_ptr<UpdateService> self = shared_from_this();
    auto asking = native_->cache();
    const QString asked = co_await std::move(asking);
    const QString directory = QDir::cleanPath(asked);
    // The result is judged only after the link check, so a linked directory is reported as
    // cacheInvalid even when mkpath() failed.
    const bool made = QDir().mkpath(directory);
    if (isSymbolicLink(directory)) {
        fail(updateCode::cacheInvalid);
    }
    if (!made) {
        throw FileSystemException(QStringLiteral("Cannot create the update cache"), directory);
    }
    const QString target = directory + QLatin1Char('/') + artifact.cacheName();
    const QString partial = target + QStringLiteral(".part");
    const QString lockPath = directory + QStringLiteral("/download.lock");
    // Checked before these names are opened, hashed or removed, since following a link could reach
    // a file outside the cache.
    for (const QString& path : {target, partial, lockPath}) {
        if (isSymbolicLink(path)) {
            fail(updateCode::cacheInvalid);
        }
    }
    // Held until this download ends, on every path.
    std::optional<FileLock> lock = FileLock::tryAcquire(lockPath);
    // A second download working on the same partial file would mix its bytes with the first one's,
    // so the caller is told "busy" at once instead of being made to wait.
    if (!lock) {
        fail(updateCode::busy);
    }
    if (cancellation->cancelled()) {
        fail(updateCode::cancelled);
    }
    self->pruneCache(directory, artifact.cacheName());
    // An installer finished by an earlier call is used again if it still matches; progress then
    // jumps straight to full and nothing is requested from the network.
    auto checking = verified(target, artifact);
    const bool ready = co_await std::move(checking);
    if (ready) {
        progress(artifact.size, artifact.size);
        co_return target;
    }
    // Whatever still has the target name has just failed the check, so it goes before the transfer
    // starts.
    auto removing = removeFile(target);
    co_await std::move(removing);
    auto restart = std::make_shared<Restart>();
    // The attempt may run several times, after this coroutine has been suspended, so it captures
    // by value; the shared restart object lets a later attempt see what an earlier one decided.
    auto fetching = readWithRetry<QString>(
        cancellation,
        [self, artifact, cancellation, progress, restart, partial, target] {
            return self->fetchLoop(artifact, cancellation, progress, restart, partial, target);
        },
        options_.retryDelay);
    QString finished = co_await std::move(fetching);
    co_return finished;
}

QCoro::Task<QString> UpdateService::fetchLoop(UpdateArtifact artifact, std::shared_ptr<UpdateCancellation> cancellation,
                                              Progress progress, std::shared_ptr<Restart> restart, QString partial,
                                              QString target) {
    const std::shared_ptr<UpdateService> self = shared_from_this();
    // downloadBytes first reports progress once the file is open, and emptied if it starts at 0.
    // From then on the partial bytes are fresh and a retry may resume them. Until then
    // forceRestart stays set, so a restart that fails to connect does not go back to the old
    // bytes.
    const Progress reporting = [restart, progress](qint64 received, qint64 total) {
        restart->forceRestart = false;
        progress(received, total);
    };
    while (!cancellation->cancelled()) {
        const qint64 partialLength = fileLength(partial);
        bool complete = false;
        // An earlier run may have received every byte and ended before the rename; then the proof
        // alone is enough.
        if (!restart->forceRestart && partialLength == artifact.size) {
            auto checking = verified(partial, artifact);
            complete = co_await std::move(checking);
        }
        if (!complete) {
            // For 1000 bytes, a partial file of 400 resumes at 400. One of 1200, or one of 1000
            // that has just failed its proof, starts at 0, because appending could not mend it.
            const qint64 offset = restart->forceRestart || partialLength >= artifact.size ? 0 : partialLength;
            // settled() hands the failure back as a value, so cancellation can be looked at first
            // and wins over any error the transfer ended with.
            auto fetching = settled(self->downloadBytes(artifact, cancellation, offset, partial, reporting));
            const Settled<void> fetched = co_await std::move(fetching);
            if (cancellation->cancelled()) {
                break;
            }
            if (fetched.error) {
                // A refused range earns one restart from byte 0. At offset 0, or after a restart,
                // the error goes on to readWithRetry, which does not retry an UpdateFailure.
                if (isRangeRefusal(fetched.error) && offset > 0 && !restart->restartedOnce) {
                    restart->forceRestart = restart->restartedOnce = true;
                    continue;
                }
                std::rethrow_exception(fetched.error);
            }
            auto checking = verified(partial, artifact);
            const bool proved = co_await std::move(checking);
            if (!proved) {
                auto removing = removeFile(partial);
                co_await std::move(removing);
                // Resumed bytes may not belong with the old ones, so a resumed file that fails its
                // proof is fetched once more in full. A file requested from byte 0 has no such
                // excuse and the mismatch is final.
                if (offset == 0 || restart->restartedOnce) {
                    fail(updateCode::hashMismatch);
                }
                restart->forceRestart = restart->restartedOnce = true;
                continue;
            }
        }
        if (cancellation->cancelled()) {
            break;
        }
        // QFile::rename() does not replace an existing file, so the old target has to go first.
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            throw FileSystemException(QStringLiteral("Cannot move the proved installer into place"), target);
        }
        co_return target;
    }
    // The loop is left only on cancellation; a partial file stays on disk, where a later download
    // can resume it.
    fail(updateCode::cancelled);
}

QCoro::Task<> UpdateService::downloadBytes(UpdateArtifact artifact, std::shared_ptr<UpdateCancellation> cancellation,
                                           qint64 offset, QString partial, Progress progress) {
    auto getting = transport_->get(artifact.url, cancellation, offset);
    std::unique_ptr<UpdateResponse> response = co_await std::move(getting);
    // Its destructor waits for the queued writes. When this coroutine ends with a failure, they
    // are therefore done before fetchLoop measures the partial file for the next offset.
    UpdateFileWriter file;
    std::exception_ptr failure;
    try {
        const int status = response->statusCode();
        if (status == 416 && offset > 0) {
            fail(updateCode::rangeInvalid);
        }
        if (status != 200 && status != 206) {
            fail(updateCode::httpFailed, status);
        }
        if (status == 206) {
            if (!rangeFits(response->contentRange(), offset, artifact.size)) {
                fail(updateCode::rangeInvalid);
            }
        } else {
            // A 200 answer carries the whole file even if a later part was asked for, so the count
            // goes back to 0 and open() below empties the partial file instead of appending.
            offset = 0;
        }
        // For 1000 bytes resumed at 400, a declared length must be 600; a negative one means there
        // is none to compare.
        if (response->contentLength() >= 0 && response->contentLength() != artifact.size - offset) {
            fail(updateCode::sizeMismatch);
        }
        auto opening = file.open(partial, offset != 0);
        co_await std::move(opening);
        progress(offset, artifact.size);
        while (true) {
            auto reading = response->nextChunk();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk) {
                break;
            }
            if (cancellation->cancelled()) {
                fail(updateCode::cancelled);
            }
            // Checked before writing, so surplus bytes never reach the partial file.
            if (offset + chunk->size() > artifact.size) {
                fail(updateCode::sizeMismatch);
            }
            // Taken before the chunk is moved into write(), after which its size can no longer be
            // relied on.
            const qint64 length = chunk->size();
            auto writing = file.write(std::move(*chunk));
            co_await std::move(writing);
            offset += length;
            progress(offset, artifact.size);
        }
        // A failed write surfaces here at the latest, so the file has to be closed before the
        // count below can mean that the bytes are on disk.
        auto closing = file.close();
        co_await std::move(closing);
        if (cancellation->cancelled()) {
            fail(updateCode::cancelled);
        }
        if (offset != artifact.size) {
            throw UpdateIncompleteBody();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    response->close();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> UpdateService::verified(QString file, UpdateArtifact artifact) {
    auto hashing = runBlocking([file, size = artifact.size, sha256 = artifact.sha256] {
        QFile input(file);
        // The size is compared first, which spares reading a file that cannot match.
        if (!input.exists() || input.size() != size || !input.open(QIODevice::ReadOnly)) {
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray block(kHashBlock, Qt::Uninitialized);
        qint64 read = 0;
        while ((read = input.read(block.data(), kHashBlock)) > 0) {
            hash.addData(QByteArrayView(block.constData(), read));
        }
        // read() ends with 0 at the end of the file and -1 on an error, so a broken read never
        // passes as a complete one. toHex() writes lower-case digits, so the artifact's sha256 has
        // to be lower-case too.
        return read == 0 && QString::fromLatin1(hash.result().toHex()) == sha256;
    });
    const bool proved = co_await std::move(hashing);
    co_return proved;
}

void UpdateService::pruneCache(const QString& directory, const QString& keepName) const {
    static const QRegularExpression prunable = anchoredExpression(QStringLiteral("[a-f0-9]{64}\\.(apk|exe)(\\.part)?"));
    const QDateTime cutoff = options_.clock().addSecs(-kPruneAgeSeconds);
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Names outside the pattern are left alone, download.lock among them. The current
        // artifact's installer and partial file stay whatever their age, so an old partial file
        // can still be resumed.
        if (entry.isSymLink() || !entry.isFile() || name == keepName || name == keepName + QStringLiteral(".part") ||
            !prunable.match(name).hasMatch()) {
            continue;
        }
        if (entry.lastModified() < cutoff) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

QCoro::Task<QString> UpdateService::install(QString file, UpdateArtifact artifact, QString language,
                                            qint64 minimumBuild) {
    const std::shared_ptr<UpdateService> self = shared_from_this();
    auto reading = native_->host();
    const UpdateHost host = co_await std::move(reading);
    // The installer must be newer than the host and reach the minimum: on a host with build 120,
    // build 120 is refused, and build 125 is refused too if the minimum is 130.
    if (!host.websiteBuild() || artifact.platform != host.platform || host.packageName != kUpdatePackageName ||
        host.build >= artifact.build || artifact.build < minimumBuild) {
        fail(updateCode::identityMismatch);
    }
    if (artifact.architecture != QLatin1String("universal") && artifact.architecture != host.architecture) {
        fail(updateCode::identityMismatch);
    }
    // The file may have changed on disk since download() proved it, so it is hashed again just
    // before the runner gets it.
    auto checking = verified(file, artifact);
    const bool proved = co_await std::move(checking);
    if (!proved) {
        fail(updateCode::hashMismatch);
    }
    auto installing = self->native_->install(file, artifact, language);
    QString answer = co_await std::move(installing);
    co_return answer;
}

}  // namespace verdane
