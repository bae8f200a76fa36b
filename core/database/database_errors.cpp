/*
 * Builds the message texts of the database errors, while the values behind them stay in members
 * for callers that need more than text.
 */
#include "core/database/database_errors.h"

namespace verdane {

SqliteException::SqliteException(int code, QString message, QString sql)
    : DatabaseException(std::move(message)), code_(code), sql_(std::move(sql)) {}

QString SqliteException::toString() const {
    // Code 19 with message "m" and SQL "q" gives "SqliteException(19): m, while running: q"; with
    // no SQL the tail is left out.
    QString text = QStringLiteral("SqliteException(%1): %2").arg(code_).arg(message());
    if (!sql_.isEmpty()) {
        text += QStringLiteral(", while running: ") + sql_;
    }
    return text;
}

DiskFullException::DiskFullException(int code, QString sql)
    : SqliteException(code, QStringLiteral("无法保存，请检查磁盘空间后重试。"), std::move(sql)) {}

// The base class is built before failures_, so join reads the list before it is moved away.
InvalidDataException::InvalidDataException(QStringList failures)
    : DatabaseException(QStringLiteral("Sorry, the row could not be written: ") + failures.join(QStringLiteral("; "))),
      failures_(std::move(failures)) {}

NewerSchemaException::NewerSchemaException(int storedVersion, int supportedVersion)
    : DatabaseException(QStringLiteral("The database file has schema version %1, newer than the version %2 that this "
                                       "client supports; it is left unchanged. Install a newer client to open it.")
                            .arg(storedVersion)
                            .arg(supportedVersion)),
      storedVersion_(storedVersion) {}

}  // namespace verdane
