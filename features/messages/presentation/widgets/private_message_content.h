#pragma once
// A private message: its Markdown body and its attachments. Attachments the
// body shows as images ("![..](attachment:<id>)" of an IMAGE attachment) are
// downloaded and shown; other images in a body are never fetched. Links to an
// attachment save it, http(s) links ask before opening, other links do nothing.
#include "core/platform/owned_tasks.h"
#include "features/messages/domain/message_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;

namespace verdane {

class PrivateMessageContent : public QWidget {
    Q_OBJECT
public:
    PrivateMessageContent(QString body, std::vector<MessageAttachment> attachments, QWidget* parent = nullptr);

    // The attachment an "attachment:<id>" reference names, or none.
    static std::optional<MessageAttachment> _attachment(const std::vector<MessageAttachment>& attachments, const QString& reference);
    // The body with inline attachment images taken out, and those images in order.
    static QString bodyWithoutInlineImages(const QString& body, const std::vector<MessageAttachment>& attachments,
                                           std::vector<MessageAttachment>* inlineImages);

private:
    void openLink(const QString& address);

    std::vector<MessageAttachment> attachments_;
    OwnedTasks tasks_;
};

// One attachment: an image downloaded and shown (no save action), or a file row that saves it.
class PrivateAttachmentTile : public QWidget {
    Q_OBJECT
public:
    PrivateAttachmentTile(MessageAttachment attachment, bool image, QWidget* parent = nullptr);
    ~PrivateAttachmentTile() override;

    enum class Shown { waiting, failed, image, undecodable, file };
    Shown shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startDownload();
    QPushButton* fileRow();
    void showWaiting();
    void showFailed();
    void showImage(const QImage& image);

    MessageAttachment attachment_;
    bool image_;
    bool started_ = false;
    Shown shown_ = Shown::waiting;
    std::shared_ptr<class CancelToken> cancelToken_;
    QWidget* body_ = nullptr;
    OwnedTasks tasks_;
};

// Downloads one attachment and asks where to save it; a failure shows the diagnostic snack bar.
QCoro::Task<> savePrivateAttachment(QWidget* context, MessageAttachment attachment);

}  // namespace verdane
