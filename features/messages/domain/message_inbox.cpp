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

// Each field of an object record, in its order; none of any other record.
template <typename F>
void forEachInboxField(const Json& record, F&& onField) {
    if (!record.is_object()) {
        return;
    }
    for (const auto& [key, value] : record.get_ref<const Json::object_t&>()) {
        onField(std::string_view(key), value);
    }
}

void matchField(std::string_view key, std::string_view name, const Json& value, const Json*& field) {
    if (key == name) {
        field = &value;
    }
}

// A text field as inboxRawText reads it.
void matchText(std::string_view key, std::string_view name, const Json& value, std::string_view& text) {
    if (key == name && value.is_string()) {
        text = value.get_ref<const std::string&>();
    }
}

// A number field truncated to an integer; `fallback` when absent or not a number.
qint64 inboxNumberValue(const Json* value, qint64 fallback) {
    if (value == nullptr || !value->is_number()) {
        return fallback;
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    return static_cast<qint64>(std::trunc(value->get<double>()));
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
// index or a thread's slot.
struct RowPlace {
    qint64 timestamp = 0;
    std::uint32_t source = 0;
    bool unread = false;
    bool thread = false;
};

// Unread rows first, then the newest; of one time, notification rows come
// first, each kind in the order of its sources. No two places sort alike.
bool inboxRowBefore(const RowPlace& a, const RowPlace& b) {
    if (a.unread != b.unread) {
        return a.unread;
    }
    if (a.timestamp != b.timestamp) {
        return a.timestamp > b.timestamp;
    }
    return a.thread != b.thread ? b.thread : a.source < b.source;
}

// Sorts the places of one kind and read state, which come in the order of
// their sources. Records mostly come in time order (the service lists its
// pages newest first), so a run already in either order is kept or turned
// round; only another is sorted.
void inboxSortRun(std::vector<RowPlace>& run) {
    if (std::is_sorted(run.begin(), run.end(), inboxRowBefore)) {
        return;
    }
    if (std::is_sorted(run.rbegin(), run.rend(), inboxRowBefore)) {
        std::reverse(run.begin(), run.end());
        return;
    }
    std::sort(run.begin(), run.end(), inboxRowBefore);
}

// The working blocks of a merge, kept from one merge to the next on each
// thread: the inbox merges again on every redraw, and blocks taken afresh
// each time cost their memory pages anew.
struct InboxMergeScratch {
    InboxNotices notices;
    std::vector<ThreadSlot> slots;
    // The places of the notification rows and of the thread rows, each unread and read apart.
    std::vector<RowPlace> noticePlaces[2];
    std::vector<RowPlace> threadPlaces[2];
    std::vector<std::uint32_t> threadNotices;  // of the thread row being listed
    InboxIdIndex noticeIds;  // place + 1 of each notification id seen
    InboxIdIndex slotOf;     // slot + 1 of each thread id
};

InboxMergeScratch& inboxMergeScratch() {
    thread_local InboxMergeScratch scratch;
    return scratch;
}

// Records by id into `ordered`, in first-seen order; a later record with a seen id replaces its data in place.
void inboxIndexed(const std::vector<InboxNotification>& records, std::vector<const InboxNotification*>& ordered,
                  InboxIdIndex& at) {
    ordered.clear();
    at.reset(records.size());
    for (const InboxNotification& record : records) {
        std::uint32_t& place = at(record.id, record.idHash);
        if (place == 0) {
            ordered.push_back(&record);
            place = std::uint32_t(ordered.size());
        } else {
            ordered[place - 1] = &record;
        }
    }
}

// Lists the thread row of `place`, its notifications from the newest on
// (those of one time in first-seen order), sorted in `scratch`.
void listInboxThreadRow(std::vector<MessageInboxItem>& rows, const RowPlace& place, const ThreadSlot& slot,
                        const InboxNotices& notices, std::vector<std::uint32_t>& scratch) {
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
    MessageInboxItem& row = slot.thread ? rows.emplace_back(slot.thread->rowId, slot.thread->subject, place.timestamp,
                                                            place.unread, slot.thread->record)
                                        : rows.emplace_back(QStringLiteral("thread:") + *slot.id, QString(),
                                                            place.timestamp, place.unread);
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
    // One pass over the record's fields, told apart by their names' lengths:
    // an inbox page decodes thousands of records, and each lookup by name
    // walks the fields from the first.
    std::string_view idText;
    std::string_view titleText;
    std::string_view targetType;
    std::string_view targetId;
    const Json* created = nullptr;
    const Json* read = nullptr;
    forEachInboxField(*record, [&](std::string_view key, const Json& value) {
        switch (key.size()) {
            case 14:
                matchText(key, "notificationId", value, idText);
                break;
            case 5:
                matchText(key, "title", value, titleText);
                break;
            case 10:
                matchText(key, "targetType", value, targetType);
                break;
            case 8:
                matchText(key, "targetId", value, targetId);
                break;
            case 9:
                matchField(key, "createdAt", value, created);
                break;
            case 6:
                matchField(key, "readAt", value, read);
                break;
            default:
                break;
        }
    });
    id = QString::fromUtf8(idText);
    idHash = inboxIdHash(id);
    title = QString::fromUtf8(titleText);
    toThread = targetType == kMessageThreadTarget;
    if (toThread) {
        threadId = QString::fromUtf8(targetId);
        threadIdHash = inboxIdHash(threadId);
    }
    createdAt = inboxNumberValue(created, 0);
    unread = read == nullptr || read->is_null();
}

InboxThread::InboxThread(Json thread) : record(std::make_shared<const Json>(std::move(thread))) {
    std::string_view idText;
    std::string_view subjectText;
    const Json* updated = nullptr;
    const Json* unreadCount = nullptr;
    forEachInboxField(*record, [&](std::string_view key, const Json& value) {
        switch (key.size()) {
            case 8:
                matchText(key, "threadId", value, idText);
                break;
            case 7:
                matchText(key, "subject", value, subjectText);
                break;
            case 9:
                matchField(key, "updatedAt", value, updated);
                break;
            case 11:
                matchField(key, "unreadCount", value, unreadCount);
                break;
            default:
                break;
        }
    });
    id = QString::fromUtf8(idText);
    rowId = QStringLiteral("thread:") + id;
    idHash = inboxIdHash(id);
    subject = QString::fromUtf8(subjectText);
    if (updated != nullptr && updated->is_number()) {
        updatedAt = inboxNumberValue(updated, 0);
    }
    unread = inboxNumberValue(unreadCount, 0) > 0;
}

qint64 inboxNumber(const Json& record, const char* key, qint64 fallback) {
    if (!record.is_object()) {
        return fallback;
    }
    const auto value = record.find(key);
    return inboxNumberValue(value == record.end() ? nullptr : &*value, fallback);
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
    InboxMergeScratch& scratch = inboxMergeScratch();
    InboxNotices& notices = scratch.notices;
    inboxIndexed(notifications, notices.notices, scratch.noticeIds);
    notices.next.assign(notices.notices.size(), kNoNotice);
    const auto threadNotices =
        std::size_t(std::count_if(notices.notices.begin(), notices.notices.end(),
                                  [](const InboxNotification* notification) { return notification->toThread; }));
    // The threads by id, each listed one in its first place, then those only notifications point at.
    std::vector<ThreadSlot>& slots = scratch.slots;
    slots.clear();
    InboxIdIndex& slotOf = scratch.slotOf;
    slotOf.reset(threads.size() + threadNotices);
    for (const InboxThread& thread : threads) {
        std::uint32_t& slot = slotOf(thread.id, thread.idHash);
        if (slot == 0) {
            slots.push_back({.id = &thread.id, .thread = &thread});
            slot = std::uint32_t(slots.size());
        } else {
            slots[slot - 1].thread = &thread;
        }
    }
    for (std::vector<RowPlace>& run : scratch.noticePlaces) {
        run.clear();
    }
    for (std::vector<RowPlace>& run : scratch.threadPlaces) {
        run.clear();
    }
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
        scratch.noticePlaces[notification->unread ? 0 : 1].push_back(
            {.timestamp = notification->createdAt, .source = std::uint32_t(i), .unread = notification->unread});
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ThreadSlot& slot = slots[i];
        const bool listed = slot.thread != nullptr;
        const bool unread = (listed && slot.thread->unread) || slot.unreadNotice;
        scratch.threadPlaces[unread ? 0 : 1].push_back(
            {.timestamp = listed && slot.thread->updatedAt ? *slot.thread->updatedAt : slot.newestAt,
             .source = std::uint32_t(i),
             .unread = unread,
             .thread = true});
    }
    std::vector<MessageInboxItem> rows;
    rows.reserve(notices.notices.size() - threadNotices + slots.size());
    // The unread rows, then the read: each the notification and thread rows merged by time.
    for (int read = 0; read < 2; ++read) {
        std::vector<RowPlace>& noticeRun = scratch.noticePlaces[read];
        std::vector<RowPlace>& threadRun = scratch.threadPlaces[read];
        inboxSortRun(noticeRun);
        inboxSortRun(threadRun);
        auto notice = noticeRun.cbegin();
        auto thread = threadRun.cbegin();
        while (notice != noticeRun.cend() || thread != threadRun.cend()) {
            if (thread == threadRun.cend() || (notice != noticeRun.cend() && inboxRowBefore(*notice, *thread))) {
                const InboxNotification* notification = notices.notices[notice->source];
                rows.emplace_back(notification->id,
                                  notification->title.isEmpty() ? QStringLiteral("消息") : notification->title,
                                  notice->timestamp, notice->unread, nullptr, notification->record);
                ++notice;
            } else {
                listInboxThreadRow(rows, *thread, slots[thread->source], notices, scratch.threadNotices);
                ++thread;
            }
        }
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
