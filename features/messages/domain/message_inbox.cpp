#include "features/messages/domain/message_inbox.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace verdane {
namespace {

constexpr std::string_view kMessageThreadTarget = "MESSAGE_THREAD";

// A text field as the record holds it, "" when absent or not a text.
std::string_view inboxRawText(const Json& record, const char* key) {
    if (!record.is_object()) {
        return {};
    }
    const auto value = record.find(key);
    return value != record.end() && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                                       : std::string_view();
}

// The message thread of an inbox row: its id, its record when listed, and the
// notifications that point at it, in the order they were first seen.
struct ThreadSlot {
    QStringView id;
    const InboxThread* thread = nullptr;
    std::vector<const InboxNotification*> notifications;
};

// Where a row goes: its sort keys and what it is made of, a notification's
// index or a thread's slot.
struct RowPlace {
    qint64 timestamp = 0;
    int source = 0;
    bool unread = false;
    bool thread = false;
};

// Records by id, in first-seen order; a later record with a seen id replaces its data in place.
std::vector<const InboxNotification*> inboxIndexed(const std::vector<InboxNotification>& records) {
    std::vector<const InboxNotification*> ordered;
    ordered.reserve(records.size());
    QHash<QStringView, std::size_t> at;  // place + 1 of each id seen
    at.reserve(qsizetype(records.size()));
    for (const InboxNotification& record : records) {
        std::size_t& place = at[record.id];
        if (place == 0) {
            ordered.push_back(&record);
            place = ordered.size();
        } else {
            ordered[place - 1] = &record;
        }
    }
    return ordered;
}

// The first of the newest, as a stable sort by time from the newest would put it first.
const InboxNotification* inboxNewest(const std::vector<const InboxNotification*>& notifications) {
    const InboxNotification* newest = nullptr;
    for (const InboxNotification* notification : notifications) {
        if (!newest || notification->createdAt > newest->createdAt) {
            newest = notification;
        }
    }
    return newest;
}

MessageInboxItem inboxThreadRow(ThreadSlot& slot, qint64 timestamp, bool unread) {
    std::vector<const InboxNotification*>& group = slot.notifications;
    std::stable_sort(group.begin(), group.end(), [](const InboxNotification* a, const InboxNotification* b) {
        return a->createdAt > b->createdAt;
    });
    const InboxNotification* newest = group.empty() ? nullptr : group.front();
    QString title = slot.thread ? slot.thread->subject : QString();
    if (title.isEmpty() && newest) {
        title = newest->title;
    }
    if (title.isEmpty()) {
        title = QStringLiteral("客服消息");
    }
    MessageInboxItem row{.id = slot.thread ? slot.thread->rowId : QStringLiteral("thread:").append(slot.id),
                         .title = std::move(title),
                         .timestamp = timestamp,
                         .unread = unread};
    if (slot.thread) {
        row.thread = slot.thread->record;
    }
    if (newest) {
        row.notification = newest->record;
    }
    row.notifications.reserve(group.size());
    for (const InboxNotification* notification : group) {
        row.notifications.push_back(notification->record);
    }
    return row;
}

}  // namespace

InboxNotification::InboxNotification(Json notification)
    : record(std::make_shared<const Json>(std::move(notification))) {
    const Json& at = *record;
    id = QString::fromUtf8(inboxRawText(at, "notificationId"));
    title = QString::fromUtf8(inboxRawText(at, "title"));
    toThread = inboxRawText(at, "targetType") == kMessageThreadTarget;
    if (toThread) {
        threadId = QString::fromUtf8(inboxRawText(at, "targetId"));
    }
    createdAt = inboxNumber(at, "createdAt");
    const auto read = at.find("readAt");
    unread = read == at.end() || read->is_null();
}

InboxThread::InboxThread(Json thread) : record(std::make_shared<const Json>(std::move(thread))) {
    const Json& at = *record;
    id = QString::fromUtf8(inboxRawText(at, "threadId"));
    rowId = QStringLiteral("thread:") + id;
    subject = QString::fromUtf8(inboxRawText(at, "subject"));
    const auto updated = at.find("updatedAt");
    if (updated != at.end() && updated->is_number()) {
        updatedAt = inboxNumber(at, "updatedAt");
    }
    unread = inboxNumber(at, "unreadCount") > 0;
}

qint64 inboxNumber(const Json& record, const char* key, qint64 fallback) {
    if (!record.is_object()) {
        return fallback;
    }
    const auto value = record.find(key);
    if (value == record.end() || !value->is_number()) {
        return fallback;
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    return static_cast<qint64>(std::trunc(value->get<double>()));
}

QString inboxText(const Json& record, const char* key) { return QString::fromUtf8(inboxRawText(record, key)); }

bool MessageInboxItem::isThread() const {
    return thread || (notification && inboxRawText(*notification, "targetType") == kMessageThreadTarget);
}

QString MessageInboxItem::threadId() const {
    if (thread) {
        const QString id = inboxText(*thread, "threadId");
        if (!id.isEmpty()) {
            return id;
        }
    }
    return notification ? inboxText(*notification, "targetId") : QString();
}

std::vector<MessageInboxItem> mergeMessageInbox(const std::vector<InboxNotification>& notifications,
                                                const std::vector<InboxThread>& threads) {
    // The threads by id, each listed one in its first place, then those only notifications point at.
    std::vector<ThreadSlot> slots;
    slots.reserve(threads.size());
    QHash<QStringView, std::size_t> slotOf;  // slot + 1 of each thread id
    slotOf.reserve(qsizetype(threads.size()));
    for (const InboxThread& thread : threads) {
        std::size_t& slot = slotOf[thread.id];
        if (slot == 0) {
            slots.push_back({.id = thread.id, .thread = &thread});
            slot = slots.size();
        } else {
            slots[slot - 1].thread = &thread;
        }
    }
    const std::vector<const InboxNotification*> notices = inboxIndexed(notifications);
    std::vector<RowPlace> places;
    places.reserve(notices.size() + slots.size());
    for (std::size_t i = 0; i < notices.size(); ++i) {
        const InboxNotification* notification = notices[i];
        if (notification->toThread) {
            std::size_t& slot = slotOf[notification->threadId];
            if (slot == 0) {
                slots.push_back({.id = notification->threadId});
                slot = slots.size();
            }
            slots[slot - 1].notifications.push_back(notification);
            continue;
        }
        places.push_back({.timestamp = notification->createdAt, .source = int(i), .unread = notification->unread});
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ThreadSlot& slot = slots[i];
        const InboxNotification* newest = inboxNewest(slot.notifications);
        const qint64 timestamp = slot.thread && slot.thread->updatedAt ? *slot.thread->updatedAt
                                                                       : (newest ? newest->createdAt : 0);
        const bool unread = (slot.thread && slot.thread->unread) ||
                            std::any_of(slot.notifications.begin(), slot.notifications.end(),
                                        [](const InboxNotification* notification) { return notification->unread; });
        places.push_back({.timestamp = timestamp, .source = int(i), .unread = unread, .thread = true});
    }
    // Notification rows come before thread rows where the sort keys tie, each kind in its own order.
    std::stable_sort(places.begin(), places.end(), [](const RowPlace& a, const RowPlace& b) {
        if (a.unread != b.unread) {
            return a.unread;
        }
        return a.timestamp > b.timestamp;
    });
    std::vector<MessageInboxItem> rows;
    rows.reserve(places.size());
    for (const RowPlace& place : places) {
        if (place.thread) {
            rows.push_back(inboxThreadRow(slots[std::size_t(place.source)], place.timestamp, place.unread));
            continue;
        }
        const InboxNotification* notification = notices[std::size_t(place.source)];
        rows.push_back({.id = notification->id,
                        .title = notification->title.isEmpty() ? QStringLiteral("消息") : notification->title,
                        .timestamp = notification->createdAt,
                        .unread = notification->unread,
                        .notification = notification->record});
    }
    return rows;
}

QString inboxTime(qint64 timestamp, const QDateTime& now) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(timestamp).toLocalTime();
    const QDateTime local = now.toLocalTime();
    if (at.date() == local.date()) {
        return at.toString(QStringLiteral("HH:mm"));
    }
    if (at.date().year() == local.date().year()) {
        return at.toString(QStringLiteral("MM-dd HH:mm"));
    }
    return at.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace verdane
