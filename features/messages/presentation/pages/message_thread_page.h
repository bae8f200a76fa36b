#pragma once
// One conversation: its messages in sequence order, older pages on demand, a
// quiet refresh every 12 s while it is the page in front, read marks for what
// the user has actually seen, and a stored copy of the newest 150 messages so
// that a reopened thread shows at once. At its foot: the inline composer, the
// seed-partner action, or a note that the conversation takes no replies.
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/application/message_thread_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class OneShotTimers;
class PagedListItems;
class PagedListModel;
class PagedListRow;
class PagedListView;
class PendingTimer;
class RepeatingTimer;
struct PagedListEntry;

// One message of the list, and whether the time divider comes before it (the
// first message, and one sent more than five minutes after the one before).
struct ThreadListRow {
    ThreadMessage message;
    bool divider = false;
    bool operator==(const ThreadListRow&) const = default;
};
// The messages in sequence order as list entries keyed by sequence.
std::vector<PagedListEntry> threadListEntries(const std::map<qint64, ThreadMessage>& messages);

class MessageThreadPage : public QWidget {
    Q_OBJECT
public:
    MessageThreadPage(ProviderContainer& container, QString threadId, QWidget* parent = nullptr);
    ~MessageThreadPage() override;

    QCoro::Task<> load(bool quiet = false);
    QCoro::Task<> loadOlder();
    // The read check the 350 ms timer runs.
    QCoro::Task<> checkRead();

    const std::optional<MessageThread>& thread() const { return controller_->state().thread; }
    const std::map<qint64, ThreadMessage>& messages() const { return controller_->state().messages; }
    int oldestPage() const { return controller_->state().oldestPage; }
    qint64 readSequence() const { return controller_->state().readSequence; }
    QString errorText() const { return controller_->state().errorText; }
    PagedListView* list() const { return list_; }
    PagedListModel* model() const { return model_; }
    QWidget* footer() const { return footer_; }

protected:
    bool event(QEvent* event) override;

private:
    static QCoro::Task<> followAfterSend(Guard<MessageThreadPage> page);
    void scheduleRead();
    bool inFront() const;
    void render();
    void renderHeader();
    void renderFooter();
    void scrollToEnd();
    QWidget* messageRow(const ThreadMessage& message);
    void afterFrame(bool stick);

    ProviderContainer& container_;
    QString threadId_;
    ProviderSubscription subscription_;
    std::shared_ptr<MessageThreadController> controller_;
    std::shared_ptr<OneShotTimers> timers_;
    std::map<qint64, QPointer<QWidget>> bubbles_;
    std::unique_ptr<PendingTimer> readTimer_;
    std::unique_ptr<RepeatingTimer> refreshTimer_;
    std::optional<QString> footerKind_;

    QLabel* title_ = nullptr;
    QPushButton* retry_ = nullptr;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
    PagedListRow* header_ = nullptr;
    std::optional<QString> headerKind_;
    QWidget* footer_ = nullptr;
    QVBoxLayout* footerLayout_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
