#pragma once
// One list of the service's notifications and the user's message threads:
// notifications that point at a thread fold into that thread's row, so a
// thread never shows twice. Pure: the inbox page merges again on every
// redraw, from records it decoded once when their page arrived, so a merge
// shares the records instead of copying them.
#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

// A notification as the inbox reads it: the service's record, shared and never
// changed, with the fields the merge groups, sorts and titles by read out once.
struct InboxNotification {
    explicit InboxNotification(Json notification);

    std::shared_ptr<const Json> record;
    QString id;        // "notificationId"; "" when absent or not a text
    QString title;     // "" when absent or not a text
    QString threadId;  // the "targetId" of one that points at a thread
    std::size_t idHash = 0;  // of `id` and `threadId`, by inboxIdHash
    std::size_t threadIdHash = 0;
    qint64 createdAt = 0;
    bool unread = true;     // no "readAt", or a null one
    bool toThread = false;  // "targetType" is "MESSAGE_THREAD"
};

// A message thread as the inbox reads it, like InboxNotification.
struct InboxThread {
    explicit InboxThread(Json thread);

    std::shared_ptr<const Json> record;
    QString id;     // "threadId"; "" when absent or not a text
    QString rowId;  // "thread:" + id, its row's id
    std::size_t idHash = 0;
    QString subject;
    std::optional<qint64> updatedAt;  // when the record has a number there
    bool unread = false;              // "unreadCount" above 0
};

struct MessageInboxItem {
    QString id;
    QString title;
    qint64 timestamp = 0;
    bool unread = false;
    std::shared_ptr<const Json> thread;
    std::shared_ptr<const Json> notification;  // a thread's newest
    std::vector<std::shared_ptr<const Json>> notifications;

    bool isThread() const;
    QString threadId() const;
};

// Unread rows first, then the newest.
std::vector<MessageInboxItem> mergeMessageInbox(const std::vector<InboxNotification>& notifications,
                                                const std::vector<InboxThread>& threads);

// "HH:mm" today, "MM-dd HH:mm" this year, else "yyyy-MM-dd", in local time.
QString inboxTime(qint64 timestamp, const QDateTime& now);

// A number field truncated to an integer; `fallback` when absent or not a number.
qint64 inboxNumber(const Json& record, const char* key, qint64 fallback = 0);
QString inboxText(const Json& record, const char* key);

}  // namespace verdane
