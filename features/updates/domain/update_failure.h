/*
 * Lets the updater's steps throw one exception type that handlers tell apart by a text code
 * instead of by subclass. The constructor stores the code, an optional status and a finished
 * message, and the accessors only read them. Throwing code takes its code from the constants
 * below, so a handler can compare code() with the same constant.
 */
#pragma once
// The updater's one failure: an "UPDATE_" code and, for an unexpected HTTP
// status, that status.
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace verdane {

class UpdateFailure : public std::exception {
public:
    explicit UpdateFailure(QString code, std::optional<int> status = std::nullopt);

    const QString& code() const { return code_; }
    const std::optional<int>& status() const { return status_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    // Must stay declared before what_: members are initialised in this order, and what_ is built
    // from code_ after the parameter has been moved from.
    QString code_;
    std::optional<int> status_;
    std::string what_;
};

namespace updateCode {

inline const QString manifestInvalid = QStringLiteral("UPDATE_MANIFEST_INVALID");
// Also raised for a foreign key id or envelope schema.
inline const QString signatureInvalid = QStringLiteral("UPDATE_SIGNATURE_INVALID");
// Also covers a publication time too far ahead and an overlong validity.
inline const QString manifestExpired = QStringLiteral("UPDATE_MANIFEST_EXPIRED");
// Raised for no matching installer and for one below the caller's minimum build.
inline const QString notPublished = QStringLiteral("UPDATE_NOT_PUBLISHED");
inline const QString buildUnsupported = QStringLiteral("UPDATE_BUILD_UNSUPPORTED");
inline const QString systemUnsupported = QStringLiteral("UPDATE_SYSTEM_UNSUPPORTED");
inline const QString httpFailed = QStringLiteral("UPDATE_HTTP_FAILED");
inline const QString sourceRejected = QStringLiteral("UPDATE_SOURCE_REJECTED");
inline const QString cancelled = QStringLiteral("UPDATE_CANCELLED");
inline const QString sizeMismatch = QStringLiteral("UPDATE_SIZE_MISMATCH");
inline const QString rangeInvalid = QStringLiteral("UPDATE_RANGE_INVALID");
inline const QString hashMismatch = QStringLiteral("UPDATE_HASH_MISMATCH");
inline const QString identityMismatch = QStringLiteral("UPDATE_IDENTITY_MISMATCH");
inline const QString cacheInvalid = QStringLiteral("UPDATE_CACHE_INVALID");
inline const QString busy = QStringLiteral("UPDATE_BUSY");
inline const QString notDownloaded = QStringLiteral("UPDATE_NOT_DOWNLOADED");
inline const QString installFailed = QStringLiteral("UPDATE_INSTALL_FAILED");
inline const QString tlsFailed = QStringLiteral("UPDATE_TLS_FAILED");
inline const QString networkFailed = QStringLiteral("UPDATE_NETWORK_FAILED");
inline const QString storageFailed = QStringLiteral("UPDATE_STORAGE_FAILED");
inline const QString failed = QStringLiteral("UPDATE_FAILED");
inline const QString installerMissing = QStringLiteral("UPDATE_INSTALLER_MISSING");

}  // namespace updateCode
}  // namespace verdane
