#pragma once
// Writes one message to the support staff: a new conversation, a reply, or
// an error report with a diagnostic report. Everything typed is kept as a
// draft in the send journal; a send whose answer was lost is recovered by
// replaying the stored request, never by sending a second message. The same
// page is the inline composer at the foot of a thread.
#include "core/diagnostics/support_diagnostic.h"
#include "core/json/json.h"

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

class CommunicationRepository;
class OneShotTimers;
class PendingTimer;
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
    QString key() const;
    bool busy() const { return busy_; }
    bool recovering() const { return recovering_; }
    bool rejected() const { return rejected_; }
    const std::optional<SupportDiagnostic>& diagnostic() const { return diagnostic_; }
    const std::vector<Json>& attachments() const { return attachments_; }
    QString errorText() const { return errorText_; }

    QCoro::Task<> send();
    QCoro::Task<> upload();
    QCoro::Task<> removeAttachment(int index);
    void returnToEditing();
    void attachDiagnostic();

Q_SIGNALS:
    // The full page was sent; the answer's thread id.
    void sent(QString threadId);

private:
    QCoro::Task<> restore();
    QCoro::Task<> refreshUsage();
    void changed();
    void persistDraft();
    Json draftValue() const;
    void build();
    void buildFull();
    void buildInline();
    void sync();
    void rebuildAttachments();

    ProviderContainer& container_;
    MessageComposeOptions options_;
    std::shared_ptr<CommunicationRepository> repository_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<PendingTimer> draftTimer_;
    std::shared_ptr<class DraftWriteChain> draftChain_;
    std::vector<Json> attachments_;
    std::optional<SupportDiagnostic> diagnostic_;
    std::optional<Json> usage_;
    QString errorText_;
    bool busy_ = true;
    bool recovering_ = false;
    bool rejected_ = false;
    bool preview_ = false;
    bool closed_ = false;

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
};

}  // namespace verdane
