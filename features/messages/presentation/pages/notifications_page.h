#pragma once
// The inbox: the user's notifications and message threads in one list
// (unread first, then newest), paged as it scrolls, refreshed by pulling,
// each row opening its target and marking its notifications read, and a
// button that starts a new conversation with the support staff.
#include "core/di/provider.h"
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/application/message_inbox_controller.h"
#include "features/messages/domain/message_inbox.h"
#include "features/messages/presentation/widgets/inbox_row.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class PagedListModel;
class PagedListRow;
class PagedListView;
class ProviderContainer;
struct PagedListEntry;

// The inbox rows as list entries, keyed by the row's id, in the merged order.
std::vector<PagedListEntry> messageInboxEntries(std::vector<MessageInboxItem> rows);
// The inbox row of an entry's item.
const MessageInboxItem& inboxEntryItem(const std::any& item);
// Whether two values of one inbox row show the same.
bool sameInboxRow(const MessageInboxItem& a, const MessageInboxItem& b);
// What the row of `item` reads in the wording of `context`.
InboxRowTexts inboxRowTexts(const QWidget* context, const MessageInboxItem& item);
// What the row of `item` is read as: its title, time and subtitle, then "unread" while it is.
QString inboxRowSpoken(const QWidget* context, const MessageInboxItem& item);
// The inbox rows' painter; activating a row hands its item to `open`.
PagedListPainter inboxRowPainter(const QWidget* context, std::function<void(const MessageInboxItem&)> open);

class NotificationsPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsPage(ProviderContainer& container, QWidget* parent = nullptr);

    QCoro::Task<> load(bool reset = false);
    QCoro::Task<> open(MessageInboxItem item);
    QCoro::Task<> startConversation();

    std::vector<MessageInboxItem> rows() const;
    bool loading() const { return controller_->state().loading; }
    bool hasMore() const { return controller_->state().hasMore; }
    QString errorText() const { return controller_->state().errorText; }
    int nextPage() const { return controller_->state().nextPage; }
    PagedListView* list() const { return list_; }
    PagedListModel* model() const { return model_; }
    // Where the row at `position` is in the list's viewport (empty while it is not laid out).
    QRect rowRect(int position) const;
    // What the row of `item` reads: its title, time and subtitle.
    InboxRowTexts rowTexts(const MessageInboxItem& item) const;

    static QString subtitle(const QWidget* context, const MessageInboxItem& item);

private:
    void render();
    void renderFooter();
    void pageIfNearEnd();

    ProviderContainer& container_;
    ProviderSubscription subscription_;
    std::shared_ptr<MessageInboxController> controller_;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListRow* footer_ = nullptr;
    QString footerState_;
    OwnedTasks tasks_;
};

// What an opened notification of a course-result type shows; the courses
// feature fills it in. Its default is the placeholder page.
using NotificationTargetPage = std::function<QWidget*(ProviderContainer&, QString targetType, QString targetId)>;
extern const Provider<NotificationTargetPage> notificationTargetPageProvider;

}  // namespace verdane
