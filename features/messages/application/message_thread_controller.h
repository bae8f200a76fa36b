#pragma once
// What one conversation shows: the thread, its messages by sequence, how far
// back the pages reach, and the read mark. A load shows the stored copy of the
// newest messages first, then the service's pages, and stores the newest again;
// a conversation the account may no longer read is emptied and its copy
// forgotten. Failures end in the state as the error's text.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/domain/message_entities.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace verdane {

class CommunicationRepository;

struct MessageThreadState {
    std::optional<MessageThread> thread;
    std::map<qint64, ThreadMessage> messages;
    // The oldest page of messages held.
    int oldestPage = 1;
    qint64 readSequence = 0;
    // The text of the last failure, empty when none.
    QString errorText;
    bool loading = false;
    bool loadingOlder = false;
};

class MessageThreadController : public StateNotifier<MessageThreadState> {
public:
    MessageThreadController(ProviderContainer& container, QString threadId);

    const QString& threadId() const { return threadId_; }

    // Reads the thread again; a quiet load keeps the last failure's text and,
    // when nothing new was sent, keeps the messages as they are. Answers true
    // when new pages of messages were taken in. Ignored while a load runs.
    QCoro::Task<bool> load(bool quiet = false);
    // The page before the oldest held (the whole thread again from the first
    // page). Answers true when older messages were put in front.
    QCoro::Task<bool> loadOlder();
    // Marks the thread read through `seen` when that is above the read mark
    // and above a mark already on its way.
    QCoro::Task<> markRead(qint64 seen);

private:
    ProviderContainer& container_;
    QString threadId_;
    std::shared_ptr<CommunicationRepository> repository_;
    int generation_ = 0;
    qint64 markingSequence_ = 0;
    OwnedTasks tasks_;
};

// One controller per open conversation, kept while a page listens to it.
extern const ProviderFamily<MessageThreadController, QString> messageThreadControllerProvider;

}  // namespace verdane
