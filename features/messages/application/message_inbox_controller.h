#pragma once
// What the inbox shows: the notifications and threads read so far (merged on
// every redraw), the next page to read and whether there is one, and what
// opening a row reads and marks. A reset shows the stored answers of its last
// read first, then the service's; a failure ends in the state as its text,
// and an inbox the account may no longer read is emptied.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "features/messages/domain/message_inbox.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CommunicationRepository;
class PageReadCache;
struct InboxPageAnswers;

struct MessageInboxState {
    std::vector<InboxNotification> notifications;
    std::vector<InboxThread> threads;
    int nextPage = 0;
    bool loading = false;
    bool hasMore = true;
    // The text of the last failure, empty when none.
    QString errorText;

    std::vector<MessageInboxItem> rows() const { return mergeMessageInbox(notifications, threads); }
};

// How a step of opening a row went: its failure (for the view's snack bar),
// else what it read.
struct InboxOpenStep {
    std::exception_ptr failure;
    // An opened notification's detail, read and marked read.
    std::optional<Json> detail;
};

class MessageInboxController : public StateNotifier<MessageInboxState> {
public:
    explicit MessageInboxController(ProviderContainer& container);

    // The first page again (`reset`) or the next one. Ignored while a load runs.
    QCoro::Task<> load(bool reset = false);
    // Whether the thread can be read, before its page opens.
    QCoro::Task<InboxOpenStep> openThread(QString threadId);
    // After the thread's page closed: once nothing in the thread is unread,
    // the row's unread notifications are marked read.
    QCoro::Task<InboxOpenStep> threadLeft(MessageInboxItem item);
    // Reads the notification's detail and marks it read.
    QCoro::Task<InboxOpenStep> openNotification(QString notificationId);

private:
    void apply(MessageInboxState& state, InboxPageAnswers answers, int page, bool reset) const;

    ProviderContainer& container_;
    std::shared_ptr<CommunicationRepository> repository_;
    std::shared_ptr<PageReadCache> cache_;
    int generation_ = 0;
};

// The inbox's controller, kept while an inbox page listens to it.
extern const Provider<MessageInboxController> messageInboxControllerProvider;

}  // namespace verdane
