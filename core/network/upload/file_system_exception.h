#pragma once
// A file that could not be opened, read or written.
#include "core/error/platform_errors.h"

namespace verdane {

class FileSystemException : public TextFormError {
public:
    FileSystemException(QString message, QString path) : TextFormError(std::move(message)), path_(std::move(path)) {}
    const QString& path() const { return path_; }
    QString toString() const override {
        return QStringLiteral("FileSystemException: ") + message() + QStringLiteral(", path = '") + path_ +
               QLatin1Char('\'');
    }

private:
    QString path_;
};

}  // namespace verdane
