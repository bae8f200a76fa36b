/*
 * Gives each kind of unreadable data its stored name and its default message, and builds the
 * exceptions that carry such a kind. Constructing a DataFormatException records the call stack at
 * that moment, so the trace shows where the object was made, not where it was caught.
 * AuthStorageCorruption goes through the same constructor with a fixed message and operation.
 */
#include "core/error/data_format_exception.h"

#include <execinfo.h>

#include <cstdlib>

namespace verdane {
namespace {

QStringList captureStackTrace() {
    void* frames[32];
    const int count = backtrace(frames, 32);
    QStringList lines;
    char** symbols = backtrace_symbols(frames, count);
    // backtrace_symbols returns null when it cannot allocate; the exception is then still built,
    // with an empty trace.
    if (symbols == nullptr) {
        return lines;
    }
    // With the limit of 32 frames, at most 30 lines remain after the two skipped.
    for (int i = 2; i < count; ++i) {  // skip this function and the constructor
        lines << QString::fromLocal8Bit(symbols[i]);
    }
    // The strings live in the one block that symbols points to, so a single free releases them,
    // and only after they have been copied.
    std::free(symbols);
    return lines;
}

}  // namespace

QString dataOperationName(DataOperation operation) {
    switch (operation) {
        case DataOperation::apiObject:
            return QStringLiteral("apiObject");
        case DataOperation::apiList:
            return QStringLiteral("apiList");
        case DataOperation::localDocument:
            return QStringLiteral("localDocument");
        case DataOperation::pendingRecord:
            return QStringLiteral("pendingRecord");
        case DataOperation::inspirationRecord:
            return QStringLiteral("inspirationRecord");
        case DataOperation::readTimestamp:
            return QStringLiteral("readTimestamp");
        case DataOperation::readAuthSession:
            return QStringLiteral("readAuthSession");
        case DataOperation::windowsResponseLength:
            return QStringLiteral("windowsResponseLength");
        case DataOperation::offlineSync:
            return QStringLiteral("offlineSync");
    }
    return {};
}

QString defaultDataOperationMessage(DataOperation operation) {
    switch (operation) {
        case DataOperation::apiObject:
            return QStringLiteral("缺少对象数据");
        case DataOperation::apiList:
            return QStringLiteral("缺少列表数据");
        case DataOperation::localDocument:
            return QStringLiteral("无法读取这条本机记录");
        case DataOperation::pendingRecord:
            return QStringLiteral("本机原请求无法读取，数据已保留，请联系技术支持");
        case DataOperation::inspirationRecord:
            return QStringLiteral("灵感响应中的数值无效");
        case DataOperation::readTimestamp:
            return QStringLiteral("无法读取记录日期");
        case DataOperation::readAuthSession:
            // Taken from the class so that this table and the AuthStorageCorruption constructor
            // give the same text.
            return AuthStorageCorruption::defaultMessage();
        case DataOperation::windowsResponseLength:
            return QStringLiteral("服务器响应格式不正确");
        case DataOperation::offlineSync:
            return {};
    }
    return {};
}

DataFormatException::DataFormatException(QString message, DataOperation operation)
    : FormatException(std::move(message)), operation_(operation), stackTrace_(captureStackTrace()) {}

AuthStorageCorruption::AuthStorageCorruption()
    : DataFormatException(defaultMessage(), DataOperation::readAuthSession) {}

}  // namespace verdane
