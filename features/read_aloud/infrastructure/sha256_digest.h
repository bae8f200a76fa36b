#pragma once
// SHA-256 of the voice files, as lowercase hexadecimal text. The digests run
// on OpenSSL, which uses the processor's SHA instructions where it has them:
// every check of an installed runtime hashes its libraries again, so the
// speed of the hash is the speed of the voice list.
#include <QByteArray>
#include <QString>

#include <optional>

namespace verdane {

QString sha256Hex(const QByteArray& bytes);
// Streams the file; none when it cannot be opened or read to its end.
std::optional<QString> fileSha256Hex(const QString& path);

}  // namespace verdane
