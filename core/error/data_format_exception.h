#pragma once
// Format errors of data the application reads. Not AppExceptions: code that
// catches FormatException catches these, code that catches AppException does not.
#include "core/error/platform_errors.h"

#include <QStringList>

namespace verdane {

// The kind of data that failed to be read; the name is what diagnostics store.
enum class DataOperation {
    apiObject,
    apiList,
    localDocument,
    pendingRecord,
    inspirationRecord,
    readTimestamp,
    readAuthSession,
    windowsResponseLength,
    offlineSync,
};

QString dataOperationName(DataOperation operation);
// The message used with the operation when a caller gives none ("" for offlineSync).
QString defaultDataOperationMessage(DataOperation operation);

class DataFormatException : public FormatException {
public:
    DataFormatException(QString message, DataOperation operation);
    DataOperation operation() const { return operation_; }
    // Frames of the place where the exception was created.
    const QStringList& stackTrace() const { return stackTrace_; }

private:
    DataOperation operation_;
    QStringList stackTrace_;
};

// Any damage of the protected sign-in session document.
class AuthStorageCorruption : public DataFormatException {
public:
    AuthStorageCorruption();
    static QString defaultMessage() { return QStringLiteral("本机登录信息无法读取"); }
};

}  // namespace verdane
