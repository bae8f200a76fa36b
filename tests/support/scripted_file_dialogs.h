#pragma once
// File dialogs that answer with the paths a test gives, in order, and keep
// what they were asked.
#include "core/file/file_dialogs.h"

#include <QList>

#include <optional>

namespace verdane::test {

class ScriptedFileDialogs : public FileDialogs {
public:
    struct Asked {
        bool save = false;
        QString suggestedName;
        QList<FileTypeGroup> groups;
    };

    // The next answers; nullopt is a cancelled dialog.
    QList<std::optional<QString>> answers;
    QList<Asked> asked;

    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups) override {
        asked.append({false, {}, groups});
        co_return next();
    }
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QList<FileTypeGroup> groups) override {
        asked.append({true, suggestedName, groups});
        co_return next();
    }

private:
    std::optional<QString> next() { return answers.isEmpty() ? std::nullopt : answers.takeFirst(); }
};

}  // namespace verdane::test
