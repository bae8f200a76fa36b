#pragma once
// What one composer holds and does: the subject, the body, the attachments and
// the diagnostic report of its draft, kept in the send journal as they change,
// and the send. A send whose answer was lost stays a recovery that replays the
// stored request; a refused one can go back to editing and becomes a new
// request. Failures end in the state as the error's text, never as an error
// the view must catch.
#include "core/di/state_notifier.h"
#include "core/diagnostics/support_diagnostic.h"
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "core/storage/serial_writes.h"
#include "features/messages/domain/message_entities.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CommunicationRepository;
class OneShotTimers;
class PendingTimer;
class ProviderContainer;

// What a composer is opened for.
struct MessageComposeOpening {
    std::optional<QString> threadId;
    std::optional<QString> initialSubject;
    // A line put before the body when it is sent (an error report's context).
    std::optional<QString> contextLine;
    std::optional<QString> draftId;
    std::optional<SupportDiagnostic> diagnostic;
    // The account the report was made for; another account's report is dropped.
    std::optional<QString> diagnosticUserId;
    // The inline composer of a thread: cleared after each send.
    bool inlineMode = false;
};

struct MessageComposeState {
    QString subject;
    QString body;
    std::vector<MessageAttachment> attachments;
    std::optional<SupportDiagnostic> diagnostic;
    // The service's attachment usage, once read.
    std::optional<AttachmentUsage> usage;
    // The text of the last failure (a source text the view words), empty when none.
    QString errorText;
    // Reading the journal, uploading, removing or sending.
    bool busy = true;
    // A journaled request waits for its answer: the texts are locked.
    bool recovering = false;
    bool rejected = false;
    // Raised whenever the controller replaces the subject or the body itself.
    int textsSerial = 0;
    // The full page was sent: the answer's thread id. The composer stays busy.
    std::optional<QString> sentThreadId;
};

class MessageComposeController : public StateNotifier<MessageComposeState> {
public:
    MessageComposeController(ProviderContainer& container, MessageComposeOpening opening);
    ~MessageComposeController() override;

    const MessageComposeOpening& opening() const { return opening_; }
    // The journal key: the draft id, else "message:" + thread id or "new".
    QString key() const;
    bool newConversation() const { return !opening_.threadId; }
    bool locked() const { return state().busy || state().recovering; }
    bool canAddAttachment() const;
    // The report is one of the uploaded attachments already.
    bool diagnosticUploaded() const;
    bool canSend() const;

    // Reads the journal's record of this key into the state. `reportBody` is
    // the body a composer that carries a diagnostic report starts with.
    QCoro::Task<> restore(QString reportBody);
    // ---- edits; the draft is written a moment later (at once for the report)
    void setSubject(QString subject);
    void setBody(QString body);
    void attachDiagnostic();
    void removeDiagnostic();
    void returnToEditing();

    // Picks a file, checks the room left and uploads it.
    QCoro::Task<> upload();
    QCoro::Task<> removeAttachment(int index);
    // Sends (or recovers) the message; answers its thread id once sent.
    QCoro::Task<std::optional<QString>> send();
    // Writes the last draft at once: the composer closes.
    void close();

private:
    QCoro::Task<> refreshUsage();
    void scheduleDraft();
    void persistDraft();
    Json draftValue() const;
    void fail(std::exception_ptr failure);

    ProviderContainer& container_;
    MessageComposeOpening opening_;
    std::shared_ptr<CommunicationRepository> repository_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<PendingTimer> draftTimer_;
    // The draft writes; the last one, made as the composer closes, lands after it has gone.
    SerialWrites draftWrites_;
    OwnedTasks tasks_;
};

}  // namespace verdane
