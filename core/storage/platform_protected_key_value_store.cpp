/*
 * Keeps each text value in a file of its own, sealed with secretbox. The public calls pass their
 * work as blocking jobs to a shared Vault, whose mutex is held for the whole of each read, write
 * or remove, because the folder and key it fills in on first use have no other guard. A write
 * wraps key and value in JSON, encrypts that under a new nonce and replaces the file atomically; a
 * read undoes these steps and then compares the key found inside with the one asked for.
 */
#include "core/storage/platform_protected_key_value_store.h"

#include "core/error/platform_errors.h"
#include "core/json/json.h"
#include "core/platform/app_folders.h"
#include "core/platform/blocking_work.h"
#include "core/storage/atomic_file_write.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace verdane {

using SecretKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

struct PlatformProtectedKeyValueStore::Vault {
    QString configuredFolder;
    std::mutex mutex;
    // Empty until ensureFolder() has created the folder, so a non-empty value means the folder was
    // made.
    QString folder;
    std::optional<SecretKey> key;

    ~Vault() {
        if (key) {
            sodium_memzero(key->data(), key->size());
        }
    }

    // Called on a worker with the mutex held.
    const QString& ensureFolder() {
        // The folder is created once per Vault; later calls return the stored path without
        // touching the disk.
        if (folder.isEmpty()) {
            folder = configuredFolder.isEmpty()
                         ? QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("protected_storage"))
                         : configuredFolder;
            if (!QDir().mkpath(folder)) {
                // Cleared again so that the next call retries instead of returning a folder that
                // was never created.
                folder.clear();
                throw StateError(QStringLiteral("Cannot create the protected storage folder"));
            }
            // On a folder the execute bit is what lets the owner reach the files inside, so it is
            // set along with read and write.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return folder;
    }

    // Needs the mutex held, like ensureFolder(). The key is assigned only after every check has
    // passed, so a failure leaves it unset and the next call starts over.
    const SecretKey& secretKey() {
        if (key) {
            return *key;
        }
        // sodium_init() returns 1 when the library is already initialised, so only a negative
        // result is a failure.
        if (sodium_init() < 0) {
            throw StateError(QStringLiteral("libsodium could not be initialised"));
        }
        const QString path = QDir(ensureFolder()).filePath(QStringLiteral("storage.key"));
        if (!QFile::exists(path)) {
            createKeyFile(path);
        }
        // The file is read back even right after createKeyFile(), because another process may have
        // linked its key first and that is the one to use.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw StateError(QStringLiteral("Cannot read the protected storage key: ") + file.errorString());
        }
        const QByteArray bytes = file.readAll();
        // The length must match exactly: the copy below always takes a full key's worth of bytes.
        if (bytes.size() != qsizetype(crypto_secretbox_KEYBYTES)) {
            throw StateError(QStringLiteral("The protected storage key file is damaged"));
        }
        SecretKey loaded;
        std::memcpy(loaded.data(), bytes.constData(), loaded.size());
        key = loaded;
        return *key;
    }

    // Writes a fresh key to a private temporary file and links it into place,
    // so that two processes starting at once agree on one key.
    static void createKeyFile(const QString& path) {
        SecretKey fresh;
        randombytes_buf(fresh.data(), fresh.size());
        // The temporary name is the final path plus a UUID, which keeps both in one folder; a hard
        // link cannot cross file systems.
        const QByteArray temporary =
            QFile::encodeName(path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        // O_EXCL refuses a name that already exists, and mode 0600 applies from creation, so the
        // key is at no moment readable by other users.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw StateError(QStringLiteral("Cannot create the protected storage key"));
        }
        // A short write counts as failure, and fsync comes before the link so that the final name
        // is not given to a key still unsaved.
        const bool written = ::write(fd, fresh.data(), fresh.size()) == ssize_t(fresh.size()) && ::fsync(fd) == 0;
        ::close(fd);
        sodium_memzero(fresh.data(), fresh.size());
        // link() does not overwrite. If processes A and B both find no key and A links first, B
        // gets EEXIST, counts it as success, drops its own key and then reads A's.
        const bool linked =
            written && (::link(temporary.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST);
        ::unlink(temporary.constData());
        if (!linked) {
            throw StateError(QStringLiteral("Cannot store the protected storage key"));
        }
    }

    // The hex digest always has 64 characters, so a long key or one with slashes still gives a
    // valid name inside the folder.
    QString valuePath(const QString& key) {
        const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QDir(ensureFolder()).filePath(QString::fromLatin1(digest) + QStringLiteral(".secret"));
    }

    // Only a missing file gives nullopt; an unreadable, short or altered one throws, so damage is
    // not taken for absence.
    std::optional<QString> read(const QString& key) {
        std::lock_guard guard(mutex);
        QFile file(valuePath(key));
        if (!file.exists()) {
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw StateError(QStringLiteral("Cannot read a protected value: ") + file.errorString());
        }
        const QByteArray sealed = file.readAll();
        // 24 nonce bytes plus 16 authentication bytes make 40, the least a sealed file can hold.
        // The check also keeps the sizes computed below from going negative.
        const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        if (sealed.size() < overhead) {
            throw StateError(QStringLiteral("A protected value is damaged"));
        }
        const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
        const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
        // For a 100-byte file the cipher part is 76 bytes, authentication bytes included, and the
        // plain text is 60.
        const qsizetype cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
        QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherSize, nonce,
                                       secretKey().data()) != 0) {
            throw StateError(QStringLiteral("A protected value failed its integrity check"));
        }
        auto document = json::parse(std::string_view(plain.constData(), size_t(plain.size())));
        // Wiped only after parsing, since the parser reads straight from this buffer.
        sodium_memzero(plain.data(), size_t(plain.size()));
        // The object test must come before the lookups by name, which need an object. Malformed
        // JSON ends in the same error as a foreign key.
        if (!document || !document->is_object() || !(*document)["key"].is_string() ||
            !(*document)["value"].is_string() || json::toQt((*document)["key"].get<std::string>()) != key) {
            throw StateError(QStringLiteral("A protected value belongs to another key"));
        }
        return json::toQt((*document)["value"].get<std::string>());
    }

    void write(const QString& key, const QString& value) {
        std::lock_guard guard(mutex);
        Json document = {{"key", json::toStd(key)}, {"value", json::toStd(value)}};
        std::string plain = document.dump();
        // The layout is nonce, then authentication bytes and cipher text, as read() expects: 50
        // bytes of JSON become 90 bytes on disk.
        QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
        auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
        // Each write needs a new nonce, because reusing one under the same key would break the
        // encryption.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                              plain.size(), nonce, secretKey().data());
        sodium_memzero(plain.data(), plain.size());

        // A returned text describes the failure; an empty optional means the file was replaced.
        if (const auto failure = writeFileAtomically(valuePath(key), sealed)) {
            throw StateError(QStringLiteral("Cannot write a protected value: ") + *failure);
        }
    }

    void remove(const QString& key) {
        std::lock_guard guard(mutex);
        QFile file(valuePath(key));
        if (file.exists() && !file.remove()) {
            throw StateError(QStringLiteral("Cannot delete a protected value: ") + file.errorString());
        }
    }
};

PlatformProtectedKeyValueStore::PlatformProtectedKeyValueStore(QString folder) : vault_(std::make_shared<Vault>()) {
    vault_->configuredFolder = std::move(folder);
}

PlatformProtectedKeyValueStore::~PlatformProtectedKeyValueStore() = default;

QCoro::Task<std::optional<QString>> PlatformProtectedKeyValueStore::read(QString key) {
    // The job holds its own share of the Vault and a copy of the key, so it can finish after the
    // store object is destroyed. The write and remove jobs do the same.
    return runBlocking([vault = vault_, key] { return vault->read(key); });
}

QCoro::Task<> PlatformProtectedKeyValueStore::write(QString key, QString value) {
    return runBlocking([vault = vault_, key, value] { vault->write(key, value); });
}

QCoro::Task<> PlatformProtectedKeyValueStore::remove(QString key) {
    return runBlocking([vault = vault_, key] { vault->remove(key); });
}

}  // namespace verdane
