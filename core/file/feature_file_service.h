#pragma once
// The files features read and write at the user's choice: practice
// configurations (JSON, at most 2 MiB), share images and posters (PNG, JPEG),
// message attachments (at most 10 MiB) and diagnostic reports. Dialogs come
// from FileDialogs; "savePng" is answered by the runner.
#include "core/file/file_dialogs.h"
#include "core/platform/platform_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

struct PickedAttachment {
    QByteArray bytes;
    QString fileName;
};

class FeatureFileService {
public:
    static constexpr qint64 kMaximumConfigurationBytes = 2097152;
    static constexpr qint64 kMaximumAttachmentBytes = 10485760;

    FeatureFileService(std::shared_ptr<FileDialogs> dialogs, PlatformChannel features);

    // The chosen JSON file's text as its UTF-8 bytes; nullopt when the user cancels.
    QCoro::Task<std::optional<QByteArray>> pickConfiguration();
    // The file's bytes, checked as UTF-8 text, a byte-order mark at the start
    // dropped. Throws FormatException "配置文件超过 2 MiB", "配置文件不能为空"
    // or on malformed UTF-8.
    QCoro::Task<QByteArray> readConfigurationFile(QString path);
    // The runner's answer; false when it answers nothing.
    QCoro::Task<bool> savePng(QByteArray bytes);
    QCoro::Task<> sharePng(QByteArray bytes, QString suggestedName);
    // False when the user cancels.
    QCoro::Task<bool> saveJpeg(QByteArray bytes, QString suggestedName);
    // Throws FormatException "单个附件需在 10 MiB 以内".
    QCoro::Task<std::optional<PickedAttachment>> pickMessageAttachment();
    QCoro::Task<> saveMessageAttachment(QByteArray bytes, QString fileName);

    // Backslashes, slashes and control characters become "_".
    static QString cleanFileName(const QString& name);

private:
    std::shared_ptr<FileDialogs> dialogs_;
    PlatformChannel features_;
};

// Writes the whole file (replacing it) on a worker; throws FileSystemException.
QCoro::Task<> writeChosenFile(QString path, QByteArray bytes);

}  // namespace verdane
