/*
 * Computes SHA-256 through OpenSSL's EVP interface, for bytes in memory in one update and for a
 * file in chunks. Both ways take a context from newSha256 and end in finish, which turns the raw
 * digest into text. They differ on failure: bytes give an empty string, a file gives no value.
 */
#include "features/read_aloud/infrastructure/sha256_digest.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace verdane {
namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Null when the context cannot be made or started, so callers check it before the first update.
DigestContext newSha256() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return nullptr;
    }
    return context;
}

std::optional<QString> finish(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) {
        return std::nullopt;
    }
    // The 32 digest bytes become 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

}  // namespace

QString sha256Hex(const QByteArray& bytes) {
    const DigestContext context = newSha256();
    if (!context || EVP_DigestUpdate(context.get(), bytes.constData(), size_t(bytes.size())) != 1) {
        return {};
    }
    return finish(context.get()).value_or(QString());
}

std::optional<QString> fileSha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return std::nullopt;
    }
    const DigestContext context = newSha256();
    if (!context) {
        return std::nullopt;
    }
    // Holds one chunk of at most 1 MiB at a time, whatever the file's size; an empty file skips
    // the updates and still gets a digest.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 read = file.read(buffer.data(), qint64(buffer.size()));
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), buffer.data(), size_t(read)) != 1) {
            return std::nullopt;
        }
    }
    return finish(context.get());
}

}  // namespace verdane
