#pragma once
// File dialogs and an image picker that answer with the paths a test gives,
// in order, and keep what they were asked.
#include "core/auth/single_flight.h"
#include "core/file/file_dialogs.h"
#include "core/file/image_picker.h"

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

class ScriptedImagePicker : public ImagePicker {
public:
    // The next picks; an empty list is a cancelled pick.
    QList<QStringList> picks;
    // The limit of each pick asked for (1 for a single image).
    QList<int> limits;
    // While set, a multiple pick answers only once it is completed: the test
    // then sees the pick under way.
    std::optional<Completion> hold;

    QCoro::Task<std::optional<QString>> pickImage() override {
        limits.append(1);
        const QStringList next = picks.isEmpty() ? QStringList{} : picks.takeFirst();
        co_return next.isEmpty() ? std::nullopt : std::optional(next.first());
    }
    QCoro::Task<QStringList> pickMultiImage(int limit) override {
        limits.append(limit);
        const QStringList next = picks.isEmpty() ? QStringList{} : picks.takeFirst();
        if (hold) {
            auto waiting = hold->wait();
            co_await std::move(waiting);
        }
        co_return next;
    }
    QCoro::Task<LostPickData> retrieveLostData() override { co_return LostPickData{}; }
};

}  // namespace verdane::test
