/*
 * Installs voice packs under one root folder and reports progress through the notifier's state. A
 * download claims the busy flag, clears the retired pack, installs the runtime bundle, then brings
 * the pack into a staging folder that is renamed into place. Blocking file work runs on workers,
 * so the coroutines copy what they need before they suspend and test a guard before they touch the
 * store again. Queries read markers and files from disk each time; no list of installed packs is
 * kept in memory.
 */
#include "features/read_aloud/infrastructure/voice_pack_store.h"

#include "core/platform/blocking_work.h"
#include "core/platform/logging.h"
#include "core/platform/settled.h"
#include "features/read_aloud/infrastructure/speech_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <algorithm>

namespace verdane {
namespace {

// A symbolic link is deleted as a link and its target is left alone: isDir() follows links, so the
// extra isSymLink() test keeps a link to a folder out of the recursive branch. A missing path does
// nothing.
void removePath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        QDir(path).removeRecursively();
    } else if (info.exists() || info.isSymLink()) {
        // exists() follows links and is false for a dangling one, so the isSymLink() test is what
        // gets such a link deleted.
        QFile::remove(path);
    }
}

// Runs before an install and again after it. After a successful move the staging path no longer
// exists, so just the part file of an archive pack is left to delete; after a failure both may be
// there.
void removeLeftovers(const QString& staging, const QString& part) {
    if (QFileInfo::exists(staging)) {
        QDir(staging).removeRecursively();
    }
    if (QFileInfo::exists(part)) {
        QFile::remove(part);
    }
}

// A pack folder comes into being only by renaming a verified, marked staging folder.
void moveIntoPlace(const QString& staging, const QString& folder) {
    // QDir::rename does not replace an existing folder, so an outdated or incomplete one has to go
    // first. Staging lies beside the target under the same root, which lets the move be a plain
    // rename.
    if (QFileInfo::exists(folder)) {
        QDir(folder).removeRecursively();
    }
    if (!QDir().rename(staging, folder)) {
        throw FormatException(QStringLiteral("Cannot move the pack into ") + folder);
    }
}

// The build settings that pin a runtime kind's bundle and a pack's archive.
QStringList runtimeSettings(const QString& kind) {
    // The names serve messages only. Any kind other than "canto" gets the second list, which has
    // one more library digest.
    if (kind == QLatin1String("canto")) {
        return {QStringLiteral("VERDANE_VOICE_RUNTIME_CANTO_URL"), QStringLiteral("VERDANE_VOICE_RUNTIME_CANTO_SHA256"),
                QStringLiteral("VERDANE_VOICE_RUNTIME_CANTO_ORT_SHA256")};
    }
    return {QStringLiteral("VERDANE_VOICE_RUNTIME_SHERPA_URL"), QStringLiteral("VERDANE_VOICE_RUNTIME_SHERPA_SHA256"),
            QStringLiteral("VERDANE_VOICE_RUNTIME_SHERPA_ORT_SHA256"),
            QStringLiteral("VERDANE_VOICE_RUNTIME_SHERPA_LIB_SHA256")};
}

// An id that matches neither archive pack falls through to the Cantonese text, so a new archive
// pack needs its own branch here.
QStringList packSettings(const VoicePackDefinition& pack) {
    if (pack.id == voice_pack_ids::melo) {
        return {QStringLiteral("VERDANE_VOICE_PACK_MELO_URL"), QStringLiteral("VERDANE_VOICE_PACK_MELO_SHA256")};
    }
    if (pack.id == voice_pack_ids::kokoro) {
        return {QStringLiteral("VERDANE_VOICE_PACK_KOKORO_URL"), QStringLiteral("VERDANE_VOICE_PACK_KOKORO_SHA256")};
    }
    // The Cantonese files have no build setting: their addresses and digests are written in cantonesePackFiles().
    return {QStringLiteral("the Cantonese pack's file addresses and digests")};
}

}  // namespace

// Decided from the system the program runs on, not at build time; lower-casing makes the
// comparison ignore case.
bool supportsDownloadedVoices() { return QSysInfo::productType().toLower() != QLatin1String("ohos"); }

VoicePackStore::VoicePackStore(VoicePackStoreOptions options)
    : StateNotifier(VoicePackStoreState{}), options_(std::move(options)) {
    // From here on the client is set, which dispose() relies on when it closes it. A client handed
    // in by the caller is closed there as well.
    if (!options_.client) {
        options_.client = makeSpeechDownloadClient();
    }
    // An unpinned pack is only logged here and stays in the list; runDownload() is what refuses
    // it.
    for (const VoicePackDefinition& pack : options_.packs) {
        if (const QStringList missing = missingPins(pack); !missing.isEmpty()) {
            qCInfo(lcFeatures).noquote() << "Voice pack" << pack.id
                                         << "cannot be downloaded in this build; it does not pin" << missing.join(QStringLiteral(", "));
        }
    }
}

// Names whole groups of settings, not the single empty one: a pack with an address but no digest
// still yields both of its settings. A target without a bundle for the pack's kind is reported
// like an unpinned bundle.
QStringList VoicePackStore::missingPins(const VoicePackDefinition& pack) const {
    QStringList missing;
    const std::optional<VoiceRuntimeBundle> bundle = runtimeFor(pack);
    if (!bundle || !bundle->pinned()) {
        missing << runtimeSettings(pack.runtimeKind());
    }
    // Both kinds of pack need the digest, which is also the text their marker must hold. The
    // address test then depends on the kind: one archive URL, or the list of separately fetched
    // files. runDownload() repeats this condition on its own copies, so change the two together.
    if (pack.sha256.isEmpty() ||
        (pack.archivePack() ? pack.archiveUrl.isEmpty() : !cantonesePackPinned(options_.cantoneseFiles))) {
        missing << packSettings(pack);
    }
    return missing;
}

QString VoicePackStore::root() const { return options_.supportFolder() + QStringLiteral("/voice_packs"); }

// The pointer leads into options_.packs: it is valid no longer than the store, and the caller does
// not own it. An unknown id gives null.
const VoicePackDefinition* VoicePackStore::pack(const QString& id) const {
    for (const VoicePackDefinition& pack : options_.packs) {
        if (pack.id == id) {
            return &pack;
        }
    }
    return nullptr;
}

// State edits in this class go through here, so a coroutine that finishes after dispose() leaves
// the notifier untouched even while the object still exists.
void VoicePackStore::change(const std::function<void(VoicePackStoreState&)>& edit) {
    if (!disposed_) {
        update(edit);
    }
}

// Built anew for each use. That is enough because installs queue in a table shared by the whole
// process, not in the object.
VoiceRuntimeStore VoicePackStore::runtimeStore() const {
    return VoiceRuntimeStore(root() + QStringLiteral("/runtimes"), options_.runtimeArchiveBytes, options_.runtimeLimits);
}

std::optional<VoiceRuntimeBundle> VoicePackStore::runtimeFor(const VoicePackDefinition& pack) const {
    return voiceRuntimeBundle(options_.runtimes, options_.target, pack.runtimeKind());
}

// The marker must equal the pack's digest exactly. When a new definition brings another digest,
// the folder of the old one stops counting as installed and the next download replaces it. A pack
// without a digest is never installed.
bool VoicePackStore::packInstalledBlocking(const QString& folder, const VoicePackDefinition& pack) {
    QFile marker(folder + QLatin1Char('/') + QLatin1String(verifiedMarkerName));
    if (pack.sha256.isEmpty() || !marker.open(QIODevice::ReadOnly) || QString::fromUtf8(marker.readAll()) != pack.sha256) {
        return false;
    }
    // Files need only exist and be non-empty; they are not hashed, unlike the libraries of a
    // runtime. With no required files all_of is true, and the marker alone decides.
    return std::all_of(pack.requiredFiles.begin(), pack.requiredFiles.end(), [&](const QString& file) {
        const QFileInfo info(folder + QLatin1Char('/') + file);
        return info.isFile() && info.size() > 0;
    });
}

// The first caller creates the signal and does the work; callers that arrive meanwhile find
// clearing_ set and wait for that run instead of deleting the same paths twice. A call after the
// run has ended looks at the disk again.
QCoro::Task<> VoicePackStore::clearRetiredCache() {
    if (!clearing_) {
        const auto self = guardOf(this);
        clearing_ = std::make_shared<OneShotSignal>();
        // A copy of its own keeps the signal reachable if the store is destroyed during the
        // removal, since joined callers may still be waiting on it.
        const auto run = clearing_;
        const QString retired = root() + QLatin1Char('/') + QLatin1String(retiredPackId);
        auto removing = runBlocking([retired] {
            removePath(retired);
            removePath(retired + QStringLiteral(".staging"));
            removePath(retired + QStringLiteral(".part"));
        });
        // Taken as a value, not as an exception, because the signal has to be settled on failure
        // too; otherwise the joined callers would never resume.
        auto settling = settled(std::move(removing));
        const Settled<void> removed = co_await std::move(settling);
        // A later call starts a new run.
        if (self && self->clearing_ == run) {
            self->clearing_.reset();
        }
        // Settled after the reset, so a waiter that resumes and calls again starts a fresh run and
        // does not join this finished one.
        run->settle(removed.error);
        if (removed.error) {
            std::rethrow_exception(removed.error);
        }
        co_return;
    }
    auto joining = firstOf({clearing_});
    co_await std::move(joining);
}

QCoro::Task<std::optional<QString>> VoicePackStore::runtimePath(VoicePackDefinition pack) {
    const auto bundle = runtimeFor(pack);
    if (!bundle || !bundle->pinned()) {
        co_return std::nullopt;  // a target without a pinned row installs nothing
    }
    // This local lives in the coroutine frame and so outlasts the awaited check. No member is
    // touched after the suspension, which is why this method needs no guard.
    const VoiceRuntimeStore runtimes = runtimeStore();
    auto checking = runtimes.installedPath(*bundle);
    std::optional<QString> path = co_await std::move(checking);
    co_return path;
}

// Both halves must pass: the pack folder and the runtime's libraries. The pack comes first because
// its test is cheap, so a missing pack spares the hashing of the runtime. An empty result can also
// mean that the store was destroyed while a check ran.
QCoro::Task<std::optional<VoicePackInstallation>> VoicePackStore::verifiedInstallation(VoicePackDefinition pack) {
    const auto self = guardOf(this);
    auto clearing = clearRetiredCache();
    co_await std::move(clearing);
    if (!self) {
        co_return std::nullopt;
    }
    const QString folder = root() + QLatin1Char('/') + pack.id;
    auto checking = runBlocking([folder, pack] { return packInstalledBlocking(folder, pack); });
    const bool installed = co_await std::move(checking);
    if (!installed || !self) {
        co_return std::nullopt;
    }
    auto runtime = self->runtimePath(pack);
    const std::optional<QString> runtimeFolder = co_await std::move(runtime);
    if (!runtimeFolder) {
        co_return std::nullopt;
    }
    co_return VoicePackInstallation{folder, *runtimeFolder};
}

QCoro::Task<QSet<QString>> VoicePackStore::installedPackIds() {
    const auto self = guardOf(this);
    auto clearing = clearRetiredCache();
    co_await std::move(clearing);
    if (!self) {
        co_return {};
    }
    // Bundles are resolved before the worker starts, so the lambda works on copies and does not
    // read the store from another thread.
    QList<std::pair<VoicePackDefinition, std::optional<VoiceRuntimeBundle>>> packs;
    for (const VoicePackDefinition& pack : options_.packs) {
        packs.append({pack, runtimeFor(pack)});
    }
    auto checking = runBlocking([root = root(), runtimes = runtimeStore().root(), packs] {
        // Results by bundle id, because hashing the libraries is the slow part. If two packs share
        // a bundle, it is hashed for the first one whose own folder passes, and the second takes
        // the stored answer. A bundle is not hashed at all when none of its packs pass.
        QHash<QString, bool> bundles;
        QSet<QString> installed;
        for (const auto& [pack, bundle] : packs) {
            if (!bundle || !bundle->pinned() || !packInstalledBlocking(root + QLatin1Char('/') + pack.id, pack)) {
                continue;
            }
            if (!bundles.contains(bundle->id)) {
                bundles.insert(bundle->id,
                               VoiceRuntimeStore::installedBlocking(runtimes + QLatin1Char('/') + bundle->id, *bundle));
            }
            if (bundles.value(bundle->id)) {
                installed.insert(pack.id);
            }
        }
        return installed;
    });
    QSet<QString> installed = co_await std::move(checking);
    co_return installed;
}

// Uses the full check, so a pack whose runtime is missing or damaged has no path here either.
QCoro::Task<std::optional<QString>> VoicePackStore::installedPath(VoicePackDefinition pack) {
    auto verifying = verifiedInstallation(std::move(pack));
    const auto installation = co_await std::move(verifying);
    co_return installation ? std::optional<QString>(installation->modelFolder) : std::nullopt;
}

// Only signals the running download. The busy flag and token_ stay set until download() has
// unwound and clears them.
void VoicePackStore::cancel() {
    if (token_) {
        token_->cancel(QStringLiteral("cancelled"));
    }
}

// Leaves the runtime folder in place, since several packs can need the same one. A folder that is
// already gone is no error and still raises the revision; a failed deletion throws before the
// revision changes.
QCoro::Task<> VoicePackStore::remove(VoicePackDefinition pack) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const QString folder = root() + QLatin1Char('/') + pack.id;
    auto removing = runBlocking([folder] {
        if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively()) {
            throw FormatException(QStringLiteral("Cannot delete ") + folder);
        }
    });
    co_await std::move(removing);
    if (self) {
        self->change([](VoicePackStoreState& state) { ++state.revision; });
    }
}

void VoicePackStore::dispose() {
    // Set first, so that state changes set off by the cancel or by closing the client are dropped.
    disposed_ = true;
    cancel();
    options_.client->close(true);
    StateNotifier::dispose();
}

QCoro::Task<> VoicePackStore::download(VoicePackDefinition pack) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    auto token = std::make_shared<CancelToken>();
    token_ = token;
    // The busy flag is set before anything suspends, so a second call made while this one waits is
    // turned away by the test above.
    change([&](VoicePackStoreState& state) {
        state.busy = true;
        state.activePackId = pack.id;
        state.progress = 0;
    });
    // The failure is held as a value so that the flags below are reset on every outcome before the
    // error goes on to the caller.
    auto running = settled(runDownload(std::move(pack), token));
    const Settled<void> ran = co_await std::move(running);
    if (self) {
        // The comparison makes this call clear its own token only.
        if (self->token_ == token) {
            self->token_.reset();
        }
        // The progress keeps its last value here; the next download sets it back to 0.
        self->change([](VoicePackStoreState& state) {
            state.busy = false;
            state.installing = false;
            state.preparingRuntime = false;
            state.activePackId.reset();
        });
    }
    if (ran.error) {
        std::rethrow_exception(ran.error);
    }
}

QCoro::Task<> VoicePackStore::runDownload(VoicePackDefinition pack, std::shared_ptr<CancelToken> token) {
    const auto self = guardOf(this);
    // Everything the install needs is copied before the first suspension. The store can be
    // destroyed while this runs, and the rest of the body uses only these copies and the guarded
    // self.
    const auto client = options_.client;
    const QString root = this->root();
    const qint64 archiveCap = options_.archiveBytes;
    const VoicePackLimits limits = options_.packLimits;
    const QList<CantonesePackFile> cantoneseFiles = options_.cantoneseFiles;
    const CantonesePackLimits cantoneseLimits = options_.cantoneseLimits;
    const std::optional<VoiceRuntimeBundle> bundle = runtimeFor(pack);
    VoiceRuntimeStore runtimes = runtimeStore();
    const auto setProgress = [self](double progress) {
        if (self) {
            self->change([progress](VoicePackStoreState& state) { state.progress = progress; });
        }
    };

    auto clearing = clearRetiredCache();
    co_await std::move(clearing);
    // Nothing unpinned is downloaded: refused before any request.
    if (const QStringList missing = self ? self->missingPins(pack) : QStringList{}; !missing.isEmpty()) {
        // This only writes the log. The two tests below work on the local copies and stop the
        // install even when the store is gone.
        qCWarning(lcFeatures).noquote() << "Voice pack" << pack.id << "refused: this build does not pin"
                                        << missing.join(QStringLiteral(", "));
    }
    if (!bundle || !bundle->pinned()) {
        // The bundle is dereferenced further down, so this relies on failInstall() not returning.
        failInstall("VOICE_RUNTIME_CHECKSUM");
    }
    if (pack.sha256.isEmpty() || (pack.archivePack() ? pack.archiveUrl.isEmpty() : !cantonesePackPinned(cantoneseFiles))) {
        failInstall("VOICE_PACK_CHECKSUM");
    }
    if (self) {
        self->change([](VoicePackStoreState& state) { state.preparingRuntime = true; });
    }
    // The runtime fills the first 15 percent of the bar and the pack the other 85: half a runtime
    // shows as 0.075, half a pack as 0.15 + 0.5 * 0.85 = 0.575. A runtime already installed
    // reports no progress, so 0.15 is set explicitly afterwards.
    auto preparing = runtimes.download(*bundle, client, token, [setProgress](double p) { setProgress(p * 0.15); });
    co_await std::move(preparing);
    if (self) {
        self->change([](VoicePackStoreState& state) {
            state.preparingRuntime = false;
            state.progress = 0.15;
        });
    }
    const QString folder = root + QLatin1Char('/') + pack.id;
    auto checking = runBlocking([folder, pack] { return packInstalledBlocking(folder, pack); });
    const bool installed = co_await std::move(checking);
    // A pack that already passes is not fetched again, so a call for it can serve to restore just
    // a missing runtime.
    if (!installed) {
        const QString staging = folder + QStringLiteral(".staging");
        const QString part = folder + QStringLiteral(".part");
        // Leftovers of a killed install can be a whole unpacked pack: removed off the UI thread.
        auto clearingLeftovers = runBlocking([root, staging, part] {
            QDir().mkpath(root);
            removeLeftovers(staging, part);
        });
        co_await std::move(clearingLeftovers);
        // C++ allows no co_await inside a catch handler, so the exception is stored, the cleanup
        // awaited, and the error rethrown after it.
        std::exception_ptr failure;
        try {
            if (!pack.archivePack()) {
                // There is no archive to unpack on this path, so `installing` stays false
                // throughout.
                auto fetching = downloadCantonesePack(
                    token, client, [setProgress](double fraction) { setProgress(0.15 + fraction * 0.85); }, staging,
                    cantoneseFiles, pack.sha256, cantoneseLimits);
                co_await std::move(fetching);
                throwIfCancelled(token);
                auto placing = runBlocking([staging, folder] { moveIntoPlace(staging, folder); });
                co_await std::move(placing);
            } else {
                auto downloading = downloadToFile(client, pack.archiveUrl, part, token,
                                                  [token, archiveCap, setProgress](qint64 r, qint64 t) {
                                                      // The cap is compared with the bytes received so
                                                      // far, not with the announced total, so it also
                                                      // holds when the total is missing or wrong. Exactly
                                                      // 209715200 bytes still pass under the default; one
                                                      // more cancels the same token that the user's cancel
                                                      // uses.
                                                      if (r > archiveCap) {
                                                          token->cancel(QStringLiteral("too large"));
                                                      }
                                                      // A total below 1 gives 0, which avoids a division
                                                      // by zero and leaves the bar at 0.15. With 50 of 200
                                                      // bytes the fraction is 0.25 and the bar shows
                                                      // 0.3625.
                                                      const double fraction =
                                                          t < 1 ? 0.0 : std::clamp(double(r) / double(t), 0.0, 1.0);
                                                      setProgress(0.15 + fraction * 0.85);
                                                  });
                co_await std::move(downloading);
                throwIfCancelled(token);
                if (self) {
                    self->change([](VoicePackStoreState& state) { state.installing = true; });
                }
                auto unpacking = runBlocking([part, staging, pack, limits] { installVoicePack(part, staging, pack, limits); });
                co_await std::move(unpacking);
                // Unpacking is not given the token, so a cancel during it takes effect here. Once
                // the move below has started, a cancel no longer stops the install.
                throwIfCancelled(token);
                auto placing = runBlocking([staging, folder] { moveIntoPlace(staging, folder); });
                co_await std::move(placing);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs after success and failure alike; a partial download is not kept for resuming.
        auto cleaning = runBlocking([staging, part] { removeLeftovers(staging, part); });
        co_await std::move(cleaning);
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // A failed or cancelled install has thrown by now, so the revision rises only when pack and
    // runtime are both in place.
    if (self) {
        self->change([](VoicePackStoreState& state) { ++state.revision; });
    }
}

}  // namespace verdane
