/*
 * Unpacks voice packs from bzip2 tar archives and voice runtimes from gzip ones into a staging
 * folder. Both installers compare the archive's SHA-256 with the expected one before opening it,
 * walk its entries with libarchive, extract only what the definition lists, and fail if something
 * listed is absent. The verified marker is written last, so a failed installation does not get
 * one. A pack streams its files to disk under one shared size budget; a runtime holds each file in
 * memory and checks its digest before writing it. Failures are thrown, and files already staged
 * stay where they are.
 */
#include "features/read_aloud/infrastructure/voice_archive_installers.h"

#include "core/error/platform_errors.h"
#include "core/storage/atomic_file_write.h"
#include "features/read_aloud/infrastructure/sha256_digest.h"
#include "features/read_aloud/infrastructure/speech_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace verdane {
namespace {

struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

// Only the filter chosen by bzip2 is enabled, so an archive compressed the other way fails to
// read.
ArchiveReader openArchive(const QString& path, bool bzip2) {
    ArchiveReader reader(archive_read_new());
    if (bzip2) {
        archive_read_support_filter_bzip2(reader.get());
    } else {
        archive_read_support_filter_gzip(reader.get());
    }
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    const QByteArray native = QFile::encodeName(path);
    if (archive_read_open_filename(reader.get(), native.constData(), 1 << 20) != ARCHIVE_OK) {
        throw FormatException(QStringLiteral("Cannot read the archive: ") +
                              QString::fromUtf8(archive_error_string(reader.get())));
    }
    return reader;
}

[[noreturn]] void failArchive(archive* reader) {
    throw FormatException(QStringLiteral("Cannot read the archive: ") + QString::fromUtf8(archive_error_string(reader)));
}

// A tar hard link can carry the type of a regular file, so the link targets are tested as well as
// the type.
bool isLink(archive_entry* entry) {
    const char* symlink = archive_entry_symlink(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    return (symlink && *symlink) || (hardlink && *hardlink) || archive_entry_filetype(entry) == AE_IFLNK;
}

// Copies the entry's bytes into `out`, counting what was actually read
// against `budget`; `overBudget` fails the copy.
template <typename Sink>
void copyEntry(archive* reader, qint64& budget, const char* overBudget, Sink sink) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer.data(), buffer.size());
        if (read < 0) {
            failArchive(reader);
        }
        if (read == 0) {
            return;
        }
        // Subtracted before the sink runs, so bytes past the limit are not passed on: with 10
        // left, a chunk of 10 passes and one of 11 fails.
        budget -= read;
        if (budget < 0) {
            failInstall(overBudget);
        }
        sink(buffer.data(), qint64(read));
    }
}

void writeFileFlushed(const QString& path, const QByteArray& bytes) {
    if (const auto failure = writeFileAtomically(path, bytes)) {
        throw FormatException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + *failure);
    }
}

// Cuts the unpacked English pack down to three speakers: voices.bin keeps only its first part, and
// the speaker count in the model's metadata goes from 103 to 3 to match. Both files are edited in
// place.
void keepThreeEnglishSpeakers(const QString& staging) {
    {
        QFile voices(staging + QStringLiteral("/voices.bin"));
        // The size must match exactly, since the cut at keptVoicesBytes fits only this layout.
        if (!voices.open(QIODevice::ReadWrite) || voices.size() != english_pack::voicesBytes) {
            failInstall("VOICE_PACK_SPEAKERS");
        }
        if (!voices.resize(english_pack::keptVoicesBytes)) {
            throw FormatException(QStringLiteral("Cannot shorten voices.bin: ") + voices.errorString());
        }
    }
    QFile model(staging + QStringLiteral("/model.int8.onnx"));
    if (!model.open(QIODevice::ReadWrite)) {
        failInstall("VOICE_PACK_MODEL");
    }
    const qint64 length = model.size();
    if (length < english_pack::modelWindow) {
        failInstall("VOICE_PACK_MODEL");
    }
    model.seek(length - english_pack::modelWindow);
    QByteArray window = model.read(english_pack::modelWindow);
    const QByteArray from = QByteArray::fromHex("72110a0a") + "n_speakers" + QByteArray::fromHex("1203") + "103";
    const QByteArray to = QByteArray::fromHex("720f0a0a") + "n_speakers" + QByteArray::fromHex("1201") + "3";
    const qsizetype first = window.indexOf(from);
    // The pattern must occur exactly once in the window; otherwise this is not the expected model,
    // and nothing has been written to it yet.
    if (first < 0 || window.lastIndexOf(from) != first) {
        failInstall("VOICE_PACK_SPEAKER_METADATA");
    }
    // from has 19 bytes and to has 17, so the window shrinks by two. It reaches to the end of the
    // file, so no later data has to move: with a length of 1000 and a window of 100, writing at
    // 900 ends at 998, and the resize drops the two stale bytes.
    window.replace(first, from.size(), to);
    model.seek(length - english_pack::modelWindow);
    if (model.write(window) != window.size() || !model.resize(length - 2) || !model.flush()) {
        throw FormatException(QStringLiteral("Cannot rewrite the model: ") + model.errorString());
    }
}

}  // namespace

void writeVerifiedMarker(const QString& folder, const QString& sha256) {
    writeFileFlushed(folder + QLatin1Char('/') + QLatin1String(verifiedMarkerName), sha256.toUtf8());
}

void installVoicePack(const QString& archivePath, const QString& stagingPath, const VoicePackDefinition& pack,
                      VoicePackLimits limits) {
    // An empty expected digest is refused outright, and an unreadable archive yields no digest,
    // which does not match either.
    if (pack.sha256.isEmpty() || fileSha256Blocking(archivePath) != pack.sha256) {
        failInstall("VOICE_PACK_CHECKSUM");
    }
    if (!QDir().mkpath(stagingPath)) {
        throw FormatException(QStringLiteral("Cannot make ") + stagingPath);
    }
    const QSet<QString> required(pack.requiredFiles.begin(), pack.requiredFiles.end());
    ArchiveReader reader = openArchive(archivePath, true);
    qint64 budget = limits.unpackedBytes;
    archive_entry* entry = nullptr;
    for (;;) {
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) {
            break;
        }
        if (next != ARCHIVE_OK) {
            failArchive(reader.get());
        }
        const QStringList parts =
            QString::fromUtf8(archive_entry_pathname(entry)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Tested on the raw path, because splitting with SkipEmptyParts loses a leading slash.
        const bool absolute = QString::fromUtf8(archive_entry_pathname(entry)).startsWith(QLatin1Char('/'));
        // Applied before unlisted entries are skipped, so one bad path fails the whole pack even
        // if its file is not wanted.
        if (parts.isEmpty() || absolute || parts.front() != pack.archiveRoot ||
            parts.contains(QStringLiteral("..")) || isLink(entry)) {
            failInstall("VOICE_PACK_PATH");
        }
        // Drops the root folder: with a root of "pack", "pack/data/a.bin" becomes "data/a.bin".
        const QString relative = parts.mid(1).join(QLatin1Char('/'));
        if (archive_entry_filetype(entry) != AE_IFREG || !required.contains(relative)) {
            continue;
        }
        const QString target = stagingPath + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw FormatException(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString());
        }
        copyEntry(reader.get(), budget, "VOICE_PACK_SIZE", [&](const char* bytes, qint64 size) {
            if (out.write(bytes, size) != size) {
                throw FormatException(QStringLiteral("Cannot write ") + target);
            }
        });
        // The last buffered bytes reach the disk here; on a full disk only this reports it.
        if (!out.flush()) {
            throw FormatException(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString());
        }
        out.close();
    }
    reader.reset();
    for (const QString& file : pack.requiredFiles) {
        if (!QFileInfo(stagingPath + QLatin1Char('/') + file).isFile()) {
            failInstall("VOICE_PACK_INCOMPLETE");
        }
    }
    if (pack.id == voice_pack_ids::kokoro) {
        keepThreeEnglishSpeakers(stagingPath);
    }
    // Records the digest of the archive, not of the staged files, which may just have been
    // altered.
    writeVerifiedMarker(stagingPath, pack.sha256);
}

void installVoiceRuntime(const QString& archivePath, const QString& stagingPath, const VoiceRuntimeBundle& bundle,
                         VoiceRuntimeLimits limits) {
    if (!bundle.pinned() || fileSha256Blocking(archivePath) != bundle.sha256) {
        failInstall("VOICE_RUNTIME_CHECKSUM");
    }
    ArchiveReader reader = openArchive(archivePath, false);
    QSet<QString> written;
    archive_entry* entry = nullptr;
    for (;;) {
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) {
            break;
        }
        if (next != ARCHIVE_OK) {
            failArchive(reader.get());
        }
        // Looked up by the exact path in the archive. Unlisted entries are passed over, and a
        // listed one is written directly into the staging folder under its listed name.
        const auto listed = bundle.files.constFind(QString::fromUtf8(archive_entry_pathname(entry)));
        if (listed == bundle.files.constEnd()) {
            continue;
        }
        const QString name = listed->name;
        // The name must be a plain file name not yet used in this run, as a repeat would overwrite
        // the earlier file. The declared size is tested here to refuse a large entry before
        // reading it.
        if (archive_entry_filetype(entry) != AE_IFREG || isLink(entry) ||
            archive_entry_size(entry) > limits.memberBytes || name.isEmpty() || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')) || name == QLatin1String(".") || name == QLatin1String("..") ||
            written.contains(name)) {
            failInstall("VOICE_RUNTIME_ARCHIVE");
        }
        QByteArray bytes;
        // A new budget for each file, spent on bytes actually read, so the limit does not rest on
        // the declared size alone.
        qint64 budget = limits.memberBytes;
        copyEntry(reader.get(), budget, "VOICE_RUNTIME_ARCHIVE",
                  [&](const char* data, qint64 size) { bytes.append(data, size); });
        // Checked in memory, so a file with the wrong digest does not reach the staging folder.
        if (sha256Hex(bytes) != listed->sha256) {
            failInstall("VOICE_RUNTIME_BINARY_CHECKSUM");
        }
        writeFileFlushed(stagingPath + QLatin1Char('/') + name, bytes);
        written.insert(name);
    }
    reader.reset();
    // The names in written are distinct, so equal counts mean that each listed file was written.
    if (written.size() != bundle.files.size()) {
        failInstall("VOICE_RUNTIME_INCOMPLETE");
    }
    writeVerifiedMarker(stagingPath, bundle.sha256);
}

}  // namespace verdane
