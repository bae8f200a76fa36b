/*
 * Builds archives in memory with libarchive and offers small helpers to hash bytes and write them
 * to disk. Both builders follow the same path: choose the format, open a fixed buffer, write a
 * header and any data for each member, close, and cut the buffer to the size used. Failure to open
 * the archive or to write a file is thrown as a runtime_error, which fails the calling test.
 */
#pragma once
// Archives made by the tests with libarchive's writer: tar compressed with
// bzip2 or gzip, holding files, folders and links.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace verdane::test {

// Bytes are written for a file and the target is used for a link; what a member's kind does not
// need is ignored by makeArchive.
struct ArchiveMember {
    enum Kind { file, folder, symlink, hardlink };
    QString path;
    QByteArray bytes;
    Kind kind = file;
    QString target;  // of a link
};

enum class ArchiveCompression { bzip2, gzip };

inline QByteArray makeArchive(const QList<ArchiveMember>& members, ArchiveCompression compression) {
    archive* writer = archive_write_new();
    if (compression == ArchiveCompression::bzip2) {
        archive_write_add_filter_bzip2(writer);
    } else {
        archive_write_add_filter_gzip(writer);
    }
    archive_write_set_format_pax_restricted(writer);
    // libarchive does not grow this buffer, so the compressed result has to fit in 64 MiB. It is
    // left uninitialised because the tail beyond used is cut off at the end.
    QByteArray out(64 << 20, Qt::Uninitialized);
    size_t used = 0;
    if (archive_write_open_memory(writer, out.data(), size_t(out.size()), &used) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(writer));
    }
    for (const ArchiveMember& member : members) {
        archive_entry* entry = archive_entry_new();
        // libarchive copies the string, so the temporary UTF-8 bytes need not outlive this call.
        archive_entry_set_pathname(entry, member.path.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        switch (member.kind) {
            case ArchiveMember::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The length is part of the tar header, so it must be set before the header is
                // written and must match the data that follows.
                archive_entry_set_size(entry, member.bytes.size());
                break;
            case ArchiveMember::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case ArchiveMember::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, member.target.toUtf8().constData());
                break;
            case ArchiveMember::hardlink:
                // Tar stores a hard link as a regular entry that names another member, so it gets
                // a target and no data of its own.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, member.target.toUtf8().constData());
                break;
        }
        archive_write_header(writer, entry);
        if (member.kind == ArchiveMember::file && !member.bytes.isEmpty()) {
            archive_write_data(writer, member.bytes.constData(), size_t(member.bytes.size()));
        }
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and writes the end of the archive, which still changes used;
    // truncating before this would lose the tail.
    archive_write_close(writer);
    archive_write_free(writer);
    out.truncate(qsizetype(used));
    return out;
}

// A ZIP archive of plain files, as package indexes serve them.
inline QByteArray makeZip(const QList<ArchiveMember>& members) {
    archive* writer = archive_write_new();
    // ZIP compresses each member itself, so no filter is added as it is for tar.
    archive_write_set_format_zip(writer);
    QByteArray out(16 << 20, Qt::Uninitialized);
    size_t used = 0;
    if (archive_write_open_memory(writer, out.data(), size_t(out.size()), &used) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(writer));
    }
    for (const ArchiveMember& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.path.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        // Symlinks are the one special kind here; the rest are entered as regular files, so
        // folders and hard links should not be passed.
        if (member.kind == ArchiveMember::symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.target.toUtf8().constData());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, member.bytes.size());
        }
        archive_write_header(writer, entry);
        if (member.kind == ArchiveMember::file && !member.bytes.isEmpty()) {
            archive_write_data(writer, member.bytes.constData(), size_t(member.bytes.size()));
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    out.truncate(qsizetype(used));
    return out;
}

inline QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Replaces an existing file, but its folder must already exist. A short write counts as a
    // failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

}  // namespace verdane::test
