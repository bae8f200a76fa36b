#pragma once
// Writes one message to the support staff: a new conversation, a reply, or
// an error report with a diagnostic report. Everything typed is kept as a
// draft in the send journal; a send whose answer was lost is recovered by
// replaying the stored request, never by sending a second message. The same
// page is the inline composer at the foot of a thread.
#include "core/diagnostics/support_diagnostic.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/application/message_compose_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace verdane {

class ProviderContainer;

struct MessageComposeOptions {
    std::optional<QString> threadId;
    std::optional<QString> initialSubject;
    std::optional<QString> contextLine;
    std::optional<QString> draftId;
    std::optional<SupportDiagnostic> diagnostic;
    std::optional<QString> diagnosticUserId;
    bool inlineMode = false;
    std::function<QCoro::Task<>()> onSent;
};

class MessageComposePage : public QWidget {
    Q_OBJECT
public:
    MessageComposePage(ProviderContainer& container, MessageComposeOptions options, QWidget* parent = nullptr);
    ~MessageComposePage() override;

    // The journal key: the draft id, else "message:" + thread id or "new".
    QString key() const { return controller_->key(); }
    bool busy() const { return controller_->state().busy; }
    bool recovering() const { return controller_->state().recovering; }
    bool rejected() const { return controller_->state().rejected; }
    const std::optional<SupportDiagnostic>& diagnostic() const { return controller_->state().diagnostic; }
    const std::vector<MessageAttachment>& attachments() const { return controller_->state().attachments; }
    QString errorText() const { return controller_->state().errorText; }

    QCoro::Task<> send();

Q_SIGNALS:
    // The full page was sent; the answer's thread id.
    void sent(QString threadId);

private:
    void build();
    void buildFull();
    void buildInline();
    void sync();
    void syncTexts();
    void rebuildAttachments();

    MessageComposeOptions options_;
    std::shared_ptr<MessageComposeController> controller_;
    bool preview_ = false;
    int textsSerial_ = 0;

    QLineEdit* subject_ = nullptr;

    QLabel* subjectCounter_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
    QWidget* diagnosticCard_ = nullptr;
    QPushButton* removeDiagnostic_ = nullptr;
    QVBoxLayout* attachmentRows_ = nullptr;
    QPushButton* attachDiagnostics_ = nullptr;
    QPushButton* addFile_ = nullptr;
    QToolButton* addIcon_ = nullptr;
    QLabel* usageLine_ = nullptr;
    QLabel* recoveringNote_ = nullptr;
    QPushButton* backToEditing_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QToolButton* sendIcon_ = nullptr;
    QToolButton* previewToggle_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
