#pragma once
// The platform's file-open and file-save dialogs, behind an interface so that
// tests can answer them. Paths are absolute; nullopt means the user cancelled.
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

struct FileTypeGroup {
    QString label;
    QStringList mimeTypes;
    QStringList extensions;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // No groups: any file.
    virtual QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QList<FileTypeGroup> groups) = 0;
};

}  // namespace verdane
