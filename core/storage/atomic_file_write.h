#pragma once
// Replaces a file's content whole: a reader sees the old file or the new one,
// also when the disk fills up part-way. QSaveFile alone does not give that: a
// payload smaller than its buffer reaches the disk only in the flush inside
// commit(), and commit() renames the short temporary file into place even
// when that flush failed.
#include <QByteArray>
#include <QString>

#include <optional>

namespace verdane {

enum class FileAccess {
    ownerOnly,  // the app's own files: read and written by the user alone (0600)
    asCreated,  // a file the user chose: an existing file's mode, otherwise the process's default
};

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it
// over `path`. Gives why it failed, or nothing when the new content is in
// place; after a failure the old file, or its absence, is as it was.
[[nodiscard]] std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                         FileAccess access = FileAccess::ownerOnly);

}  // namespace verdane
