#pragma once
// The three downloadable voice packs and the runtime bundles they need.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

namespace voice_pack_ids {
inline const QString melo = QStringLiteral("melo-zh-en-v1");
inline const QString canto = QStringLiteral("canto-nano-v1");
inline const QString kokoro = QStringLiteral("kokoro-en-v1.1-int8");
}  // namespace voice_pack_ids

struct VoicePackDefinition {
    QString id;
    // Where the archive comes from; empty when this build pins none.
    QString archiveUrl;
    // The archive's SHA-256 (for the Cantonese pack a fixed marker): what the
    // installed folder's marker file holds. Empty when this build pins none.
    QString sha256;
    // The archive's single top folder; empty for the Cantonese pack.
    QString archiveRoot;
    QString sourceUrl;
    QString licenseUrl;
    QStringList requiredFiles;

    bool archivePack() const { return !archiveRoot.isEmpty(); }
    // The runtime kind the pack needs: "canto" or "sherpa".
    QString runtimeKind() const;
    // The prefix of the pack's voice ids ("melo:", "canto:", "kokoro:").
    QString voicePrefix() const;
};

// The packs in their order (Mandarin, Cantonese, English), with this build's URLs and digests.
const QList<VoicePackDefinition>& voicePackDefinitions();
const VoicePackDefinition& voicePackDefinition(const QString& id);

// One file of the Cantonese pack, which is fetched file by file.
struct CantonesePackFile {
    QString path;  // relative, "/" as separator
    qint64 size = 0;
    QString sha256;
    QString url;  // empty when this build pins none
};

// The thirteen files in their order; the last is the package archive the dictionaries come from.
const QList<CantonesePackFile>& cantonesePackFiles();
// Whether every file has a URL and a digest.
bool cantonesePackPinned(const QList<CantonesePackFile>& files);

// One archive of native libraries: members of the archive and the names and
// digests they are installed under.
struct VoiceRuntimeFile {
    QString name;
    QString sha256;
};

struct VoiceRuntimeBundle {
    QString id;
    QString url;
    QString sha256;
    QMap<QString, VoiceRuntimeFile> files;  // archive member path -> installed file

    // Whether this build pins the download: a URL, a digest and a digest for every file.
    bool pinned() const;
};

// platform target -> kind ("sherpa", "canto") -> bundle.
using VoiceRuntimeTable = QMap<QString, QMap<QString, VoiceRuntimeBundle>>;

// This build's table; the Linux row has the platform's library names and
// takes its URLs and digests from the build settings (empty when unset).
const VoiceRuntimeTable& voiceRuntimeTable();
// The target of this build: "linux-x64", "windows-x64", ...
QString voiceRuntimeTarget();
// The bundle of `kind` for `target`, none when the table has no such row.
std::optional<VoiceRuntimeBundle> voiceRuntimeBundle(const VoiceRuntimeTable& table, const QString& target,
                                                     const QString& kind);

}  // namespace verdane
