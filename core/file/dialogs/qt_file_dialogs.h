#pragma once
// The desktop's file-open and file-save dialogs and image picker, over
// QFileDialog shown as a window-modal sheet and awaited (no nested loop).
#include "core/file/file_dialogs.h"
#include "core/file/image_picker.h"

namespace verdane {

class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QList<FileTypeGroup> groups) override;

    // "JSON (*.json)" for each group.
    static QStringList nameFilters(const QList<FileTypeGroup>& groups);
};

class QtImagePicker : public ImagePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage() override;
    QCoro::Task<QStringList> pickMultiImage(int limit) override;
    // A desktop dialog never loses its result.
    QCoro::Task<LostPickData> retrieveLostData() override { co_return LostPickData{}; }
};

}  // namespace verdane
