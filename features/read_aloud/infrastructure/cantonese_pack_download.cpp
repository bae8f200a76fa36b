/*
 * Fetches the Cantonese pack file by file into a staging folder, checks the size and SHA-256 of
 * each file, and then takes four dictionary and licence files out of the package that came last.
 * The marker is written at the very end, so a run that fails earlier does not reach it. Archive
 * reading and marker writing go through runBlocking, and errors leave as exceptions. The code
 * after a failInstall call relies on that call not returning.
 */
#include "features/read_aloud/infrastructure/cantonese_pack_download.h"

#include "core/error/platform_errors.h"
#include "core/platform/blocking_work.h"
#include "features/read_aloud/infrastructure/speech_download.h"
#include "features/read_aloud/infrastructure/voice_archive_installers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace verdane {
namespace {

// Path in the package, then file name in staging. Paths are compared exactly and two contain the
// package version, so another version needs new entries; the file names are those that cantoFiles
// lists.
const QList<std::pair<const char*, const char*>>& dictionaryMembers() {
    static const QList<std::pair<const char*, const char*>> members{
        {"canto_hk_g2p/data/char.bin", "char.bin"},
        {"canto_hk_g2p/data/word.bin", "word.bin"},
        {"canto_hk_g2p-2.6.1.dist-info/licenses/LICENSE", "G2P-LICENSE"},
        {"canto_hk_g2p-2.6.1.dist-info/licenses/NOTICE", "G2P-NOTICE"},
    };
    return members;
}

struct ZipReaderCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};

}  // namespace

// Reads the wanted members into memory before it writes, so a duplicate, linked or oversized
// member stops it with no file written. The staging folder has to exist already.
void extractCantoneseDictionaries(const QString& packagePath, const QString& staging, CantonesePackLimits limits) {
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly)) {
        throw FormatException(QStringLiteral("Cannot read ") + packagePath + QStringLiteral(": ") + package.errorString());
    }
    // libarchive reads from this buffer without copying it, so it has to outlive the reader in the
    // block below.
    const QByteArray bytes = package.readAll();
    package.close();
    // Every member we take, read once in archive order; later duplicates are refused.
    QHash<QString, QByteArray> found;
    {
        const std::unique_ptr<archive, ZipReaderCloser> reader(archive_read_new());
        archive_read_support_format_zip(reader.get());
        if (archive_read_open_memory(reader.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
            throw FormatException(QStringLiteral("Cannot read the package: ") +
                                  QString::fromUtf8(archive_error_string(reader.get())));
        }
        QHash<QString, QString> wanted;
        for (const auto& [member, file] : dictionaryMembers()) {
            wanted.insert(QString::fromLatin1(member), QString::fromLatin1(file));
        }
        archive_entry* entry = nullptr;
        for (;;) {
            const int next = archive_read_next_header(reader.get(), &entry);
            if (next == ARCHIVE_EOF) {
                break;
            }
            // A warning from libarchive also counts as failure here, since just ARCHIVE_OK goes
            // on.
            if (next != ARCHIVE_OK) {
                throw FormatException(QStringLiteral("Cannot read the package: ") +
                                      QString::fromUtf8(archive_error_string(reader.get())));
            }
            const QString name = QString::fromUtf8(archive_entry_pathname(entry));
            if (!wanted.contains(name)) {
                continue;
            }
            const char* symlink = archive_entry_symlink(entry);
            const char* hardlink = archive_entry_hardlink(entry);
            if (found.contains(name) || archive_entry_filetype(entry) != AE_IFREG || (symlink && *symlink) ||
                (hardlink && *hardlink)) {
                failInstall("VOICE_PACK_DICTIONARY");
            }
            // The cap counts the bytes actually read, not the declared size.
            QByteArray content;
            char buffer[65536];
            for (;;) {
                const la_ssize_t read = archive_read_data(reader.get(), buffer, sizeof buffer);
                if (read < 0) {
                    throw FormatException(QStringLiteral("Cannot read the package: ") +
                                          QString::fromUtf8(archive_error_string(reader.get())));
                }
                if (read == 0) {
                    break;
                }
                content.append(buffer, read);
                // Checked after each chunk, so a member can pass the limit by at most one buffer
                // of 65536 bytes before it is refused. A member of exactly the limit is accepted.
                if (content.size() > limits.memberBytes) {
                    failInstall("VOICE_PACK_DICTIONARY");
                }
            }
            found.insert(name, content);
        }
    }
    for (const auto& [member, file] : dictionaryMembers()) {
        const auto content = found.constFind(QString::fromLatin1(member));
        if (content == found.constEnd()) {
            failInstall("VOICE_PACK_DICTIONARY");
        }
        QFile out(staging + QLatin1Char('/') + QLatin1String(file));
        // A short write counts as a failure, like a file that does not open.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(*content) != content->size()) {
            throw FormatException(QStringLiteral("Cannot write ") + out.fileName() + QStringLiteral(": ") + out.errorString());
        }
    }
}

// The parameters are taken by value, so the coroutine keeps its own copies while it is suspended.
QCoro::Task<> downloadCantonesePack(std::shared_ptr<CancelToken> token, std::shared_ptr<HttpClient> client,
                                    std::function<void(double)> progress, QString staging,
                                    QList<CantonesePackFile> files, QString marker, CantonesePackLimits limits) {
    // Comes before the first folder or request: without a digest for each file, nothing could be
    // verified later.
    if (!cantonesePackPinned(files)) {
        failInstall("VOICE_PACK_CHECKSUM");
    }
    if (!QDir().mkpath(staging)) {
        throw FormatException(QStringLiteral("Cannot make ") + staging);
    }
    qint64 total = 0;
    for (const CantonesePackFile& file : files) {
        total += file.size;
    }
    qint64 done = 0;
    for (const CantonesePackFile& file : files) {
        const QString target = staging + QLatin1Char('/') + file.path;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const qint64 size = file.size;
        // The callback gets the bytes of the current file, and done holds the sizes of the
        // finished ones. When the seventh file starts, done is 716946215 of 721145859, so progress
        // stands at about 0.994.
        auto downloading = downloadToFile(client, file.url, target, token, [token, size, done, total, progress](qint64 r, qint64) {
            // Cancels the shared token as soon as a file outgrows its listed size, without waiting
            // for its end.
            if (r > size) {
                token->cancel(QStringLiteral("VOICE_PACK_SIZE"));
            }
            if (progress) {
                progress(double(r + done) / double(total));
            }
        });
        co_await std::move(downloading);
        throwIfCancelled(token);
        // A wrong length is found here without hashing the file.
        if (QFileInfo(target).size() != file.size) {
            failInstall("VOICE_PACK_CHECKSUM");
        }
        auto hashing = fileSha256(target);
        if (co_await std::move(hashing) != file.sha256) {
            failInstall("VOICE_PACK_CHECKSUM");
        }
        done += file.size;
    }
    const QString package = staging + QStringLiteral("/frontend.whl");
    // The package goes once its members are extracted; if extraction throws, it stays in staging.
    auto extracting = runBlocking([package, staging, limits] {
        extractCantoneseDictionaries(package, staging, limits);
        QFile::remove(package);
    });
    co_await std::move(extracting);
    throwIfCancelled(token);
    auto marking = runBlocking([staging, marker] { writeVerifiedMarker(staging, marker); });
    co_await std::move(marking);
}

}  // namespace verdane
