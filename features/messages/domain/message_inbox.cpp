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

constexpr std::uint32_t kNoNotice = UINT32_MAX;

// The message thread of an inbox row: its id, its record when listed, and the
// notifications that point at it, in the order they were first seen: a chain
// through the merge's notices, from `first` on by their next links.
struct ThreadSlot {
    const QString* id = nullptr;
    const InboxThread* thread = nullptr;
    std::uint32_t first = kNoNotice;
    std::uint32_t last = kNoNotice;
    std::uint32_t count = 0;
    qint64 newestAt = 0;  // of its notifications, 0 without any
    bool unreadNotice = false;
};

// The notices of one merge, each kind in first-seen order, with the chains of the threads they point at.
struct InboxNotices {
    std::vector<const InboxNotification*> notices;
    std::vector<std::uint32_t> next;  // the notice after each in its thread's chain

    void chain(ThreadSlot& slot, std::uint32_t notice) {
        const InboxNotification& notification = *notices[notice];
        if (slot.count == 0) {
            slot.first = notice;
            slot.newestAt = notification.createdAt;
        } else {
            next[slot.last] = notice;
            slot.newestAt = std::max(slot.newestAt, notification.createdAt);
        }
        slot.last = notice;
        ++slot.count;
        slot.unreadNotice = slot.unreadNotice || notification.unread;
    }
};

// Where a row goes: its sort keys and what it is made of, a notification's
// index or a thread's slot. Of one time, notification rows come first, each
// kind in the order of its sources.
struct RowPlace {
    qint64 timestamp = 0;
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

// Fills `row` as the thread row of `slot`, its notifications from the newest
// on (those of one time in first-seen order), sorted in `scratch`.
void inboxThreadRow(MessageInboxItem& row, const ThreadSlot& slot, const InboxNotices& notices,
                    std::vector<std::uint32_t>& scratch) {
    scratch.clear();
    for (std::uint32_t at = slot.first, left = slot.count; left > 0; at = notices.next[at], --left) {
        scratch.push_back(at);
    }
    std::sort(scratch.begin(), scratch.end(), [&](std::uint32_t a, std::uint32_t b) {
        const qint64 atA = notices.notices[a]->createdAt;
        const qint64 atB = notices.notices[b]->createdAt;
        return atA != atB ? atA > atB : a < b;
    });
    const InboxNotification* newest = scratch.empty() ? nullptr : notices.notices[scratch.front()];
    if (slot.thread) {
        row.id = slot.thread->rowId;
        row.title = slot.thread->subject;
        row.thread = slot.thread->record;
    } else {
        row.id = QStringLiteral("thread:") + *slot.id;
    }
    if (row.title.isEmpty() && newest) {
        row.title = newest->title;
    }
    if (row.title.isEmpty()) {
        row.title = QStringLiteral("客服消息");
    }
    if (newest) {
        row.notification = newest->record;
    }
    row.notifications.reserve(scratch.size());
    for (const std::uint32_t at : scratch) {
        row.notifications.push_back(notices.notices[at]->record);
    }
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
    InboxNotices notices{.notices = inboxIndexed(notifications)};
    notices.next.resize(notices.notices.size(), kNoNotice);
    const auto threadNotices =
        std::size_t(std::count_if(notices.notices.begin(), notices.notices.end(),
                                  [](const InboxNotification* notification) { return notification->toThread; }));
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
    places.reserve(notices.notices.size() - threadNotices + slots.size());
    for (std::size_t i = 0; i < notices.notices.size(); ++i) {
        const InboxNotification* notification = notices.notices[i];
        if (notification->toThread) {
            std::uint32_t& slot = slotOf(notification->threadId, notification->threadIdHash);
            if (slot == 0) {
                slots.push_back({.id = &notification->threadId});
                slot = std::uint32_t(slots.size());
            }
            notices.chain(slots[slot - 1], std::uint32_t(i));
            continue;
        }
        places.push_back({.timestamp = notification->createdAt, .source = std::uint32_t(i), .unread = notification->unread});
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ThreadSlot& slot = slots[i];
        const bool listed = slot.thread != nullptr;
        places.push_back({.timestamp = listed && slot.thread->updatedAt ? *slot.thread->updatedAt : slot.newestAt,
                          .source = std::uint32_t(i),
                          .unread = (listed && slot.thread->unread) || slot.unreadNotice,
                          .thread = true});
    }
    // Unread rows first; no two places sort alike, so neither step needs to keep an order.
    const auto read = std::partition(places.begin(), places.end(), [](const RowPlace& place) { return place.unread; });
    const auto newestFirst = [](const RowPlace& a, const RowPlace& b) {
        if (a.timestamp != b.timestamp) {
            return a.timestamp > b.timestamp;
        }
        return a.thread != b.thread ? b.thread : a.source < b.source;
    };
    std::sort(places.begin(), read, newestFirst);
    std::sort(read, places.end(), newestFirst);
    std::vector<MessageInboxItem> rows(places.size());
    std::vector<std::uint32_t> scratch;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const RowPlace& place = places[i];
        MessageInboxItem& row = rows[i];
        row.timestamp = place.timestamp;
        row.unread = place.unread;
        if (place.thread) {
            inboxThreadRow(row, slots[place.source], notices, scratch);
            continue;
        }
        const InboxNotification* notification = notices.notices[place.source];
        row.id = notification->id;
        row.title = notification->title.isEmpty() ? QStringLiteral("消息") : notification->title;
        row.notification = notification->record;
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
