#pragma once
// Errors raised by the database layer. They reach callers unchanged; the data
// sources turn them into their own cache errors.
#include "core/error/platform_errors.h"

#include <QStringList>

namespace verdane {

class DatabaseException : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("DatabaseException: ") + message(); }
};

// SQLite refused a statement or the file; carries SQLite's result code.
class SqliteException : public DatabaseException {
public:
    SqliteException(int code, QString message, QString sql = {});
    int code() const { return code_; }
    const QString& sql() const { return sql_; }
    QString toString() const override;

private:
    int code_;
    QString sql_;
};

// SQLite could not write for want of disk space. Its message, and its text
// form too, is the sentence the user reads, so that a view showing either
// shows it in the user's language; code() and sql() keep SQLite's side.
class DiskFullException : public SqliteException {
public:
    DiskFullException(int code, QString sql);
    QString toString() const override { return message(); }
};

// A write refused before it reached SQLite; one line per failed field.
class InvalidDataException : public DatabaseException {
public:
    explicit InvalidDataException(QStringList failures);
    const QStringList& failures() const { return failures_; }
    QString toString() const override { return QStringLiteral("InvalidDataException: ") + message(); }

private:
    QStringList failures_;
};

// A stored row that cannot become a row value (NULL in a NOT NULL column, an
// enum index outside its members, a value of the wrong type).
class UnreadableRowException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
    QString toString() const override { return QStringLiteral("UnreadableRowException: ") + message(); }
};

// A file written by a newer client: opening refuses it and leaves it untouched.
class NewerSchemaException : public DatabaseException {
public:
    NewerSchemaException(int storedVersion, int supportedVersion);
    int storedVersion() const { return storedVersion_; }

private:
    int storedVersion_;
};

}  // namespace verdane
