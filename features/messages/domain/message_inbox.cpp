#include "features/messages/domain/message_inbox.h"

#include "features/messages/domain/inbox_id_index.h"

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
    const QString* id = nullptr;
    const InboxThread* thread = nullptr;
    std::vector<const InboxNotification*> notifications;
};

// Where a row goes: its sort keys and what it is made of, a notification's
// index or a thread's slot.
struct RowPlace {
    qint64 timestamp = 0;
    std::uint32_t order = 0;  // notification rows first, each kind in its own order
    std::uint32_t source = 0;
    bool unread = false;
    bool thread = false;
};

// Records by id, in first-seen order; a later record with a seen id replaces its data in place.
std::vector<const InboxNotification*> inboxIndexed(const std::vector<InboxNotification>& records) {
    std::vector<const InboxNotification*> ordered;
    ordered.reserve(records.size());
    InboxIdIndex at(records.size());  // place + 1 of each id seen
    for (const InboxNotification& record : records) {
        std::uint32_t& place = at(record.id, record.idHash);
        if (place == 0) {
            ordered.push_back(&record);
            place = std::uint32_t(ordered.size());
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
    MessageInboxItem row{.id = slot.thread ? slot.thread->rowId : QStringLiteral("thread:") + *slot.id,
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
    idHash = inboxIdHash(id);
    title = QString::fromUtf8(inboxRawText(at, "title"));
    toThread = inboxRawText(at, "targetType") == kMessageThreadTarget;
    if (toThread) {
        threadId = QString::fromUtf8(inboxRawText(at, "targetId"));
        threadIdHash = inboxIdHash(threadId);
    }
    createdAt = inboxNumber(at, "createdAt");
    const auto read = at.find("readAt");
    unread = read == at.end() || read->is_null();
}

InboxThread::InboxThread(Json thread) : record(std::make_shared<const Json>(std::move(thread))) {
    const Json& at = *record;
    id = QString::fromUtf8(inboxRawText(at, "threadId"));
    rowId = QStringLiteral("thread:") + id;
    idHash = inboxIdHash(id);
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
    const std::vector<const InboxNotification*> notices = inboxIndexed(notifications);
    const auto threadNotices = std::size_t(std::count_if(
        notices.begin(), notices.end(), [](const InboxNotification* notification) { return notification->toThread; }));
    // The threads by id, each listed one in its first place, then those only notifications point at.
    std::vector<ThreadSlot> slots;
    slots.reserve(threads.size() + threadNotices);
    InboxIdIndex slotOf(threads.size() + threadNotices);  // slot + 1 of each thread id
    for (const InboxThread& thread : threads) {
        std::uint32_t& slot = slotOf(thread.id, thread.idHash);
        if (slot == 0) {
            slots.push_back({.id = &thread.id, .thread = &thread});
            slot = std::uint32_t(slots.size());
        } else {
            slots[slot - 1].thread = &thread;
        }
    }
    std::vector<RowPlace> places;
    places.reserve(notices.size() - threadNotices + slots.size());
    for (std::size_t i = 0; i < notices.size(); ++i) {
        const InboxNotification* notification = notices[i];
        if (notification->toThread) {
            std::uint32_t& slot = slotOf(notification->threadId, notification->threadIdHash);
            if (slot == 0) {
                slots.push_back({.id = &notification->threadId});
                slot = std::uint32_t(slots.size());
            }
            slots[slot - 1].notifications.push_back(notification);
            continue;
        }
        places.push_back({.timestamp = notification->createdAt,
                          .order = std::uint32_t(places.size()),
                          .source = std::uint32_t(i),
                          .unread = notification->unread});
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ThreadSlot& slot = slots[i];
        const InboxNotification* newest = inboxNewest(slot.notifications);
        const qint64 timestamp = slot.thread && slot.thread->updatedAt ? *slot.thread->updatedAt
                                                                       : (newest ? newest->createdAt : 0);
        const bool unread = (slot.thread && slot.thread->unread) ||
                            std::any_of(slot.notifications.begin(), slot.notifications.end(),
                                        [](const InboxNotification* notification) { return notification->unread; });
        places.push_back({.timestamp = timestamp,
                          .order = std::uint32_t(places.size()),
                          .source = std::uint32_t(i),
                          .unread = unread,
                          .thread = true});
    }
    std::sort(places.begin(), places.end(), [](const RowPlace& a, const RowPlace& b) {
        if (a.unread != b.unread) {
            return a.unread;
        }
        if (a.timestamp != b.timestamp) {
            return a.timestamp > b.timestamp;
        }
        return a.order < b.order;
    });
    std::vector<MessageInboxItem> rows;
    rows.reserve(places.size());
    for (const RowPlace& place : places) {
        if (place.thread) {
            rows.push_back(inboxThreadRow(slots[place.source], place.timestamp, place.unread));
            continue;
        }
        const InboxNotification* notification = notices[place.source];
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
