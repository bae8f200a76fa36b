/*
 * Compares the project's SHA-256 of bytes and of files with Qt's own, using sizes around the file
 * reading boundary, and checks that an unreadable path gives no digest.
 */
#include "features/read_aloud/infrastructure/sha256_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

QString qtSha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Random content makes a skipped or repeated stretch show up in the digest, which uniform bytes
// could hide.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(QRandomGenerator::global()->generate());
    }
    return bytes;
}

TEST(Sha256DigestTest, HashesBytesAndFilesAsQtDoesAcrossReadBoundaries) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // One read is 1048576 bytes. The last case takes three full reads and a partial one of 4097
    // bytes.
    const QList<Case> cases{
        {"empty", QByteArray()},
        {"one block", QByteArray("abc")},
        {"one read exactly", randomBytes(1 << 20)},
        {"one byte past a read", randomBytes((1 << 20) + 1)},
        {"several reads", randomBytes(3 * (1 << 20) + 4097)},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(sha256Hex(c.bytes), qtSha256(c.bytes)) << c.name;
        EXPECT_EQ(fileSha256Hex(path), qtSha256(c.bytes)) << c.name;
    }
    // A fixed digest keeps the test meaningful without relying on Qt's result.
    EXPECT_EQ(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Sha256DigestTest, AFileThatCannotBeReadHasNoDigest) {
    QTemporaryDir folder;
    EXPECT_EQ(fileSha256Hex(folder.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(fileSha256Hex(folder.path()), std::nullopt) << "a folder is not a file";
}

}  // namespace
}  // namespace verdane::test
