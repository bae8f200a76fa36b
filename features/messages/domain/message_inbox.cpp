#include "features/messages/domain/message_inbox.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace verdane {
namespace {

const QString kMessageThreadTarget = QStringLiteral("MESSAGE_THREAD");
constexpr std::string_view kMessageThreadTargetRaw = "MESSAGE_THREAD";

bool inboxUnreadNotification(const Json& notification) {
    const auto read = notification.find("readAt");
    return read == notification.end() || read->is_null();
}

// A text field as the record holds it, "" when absent or not a text; the
// merge compares and groups by these without making a QString of each.
std::string_view inboxRawText(const Json& record, const char* key) {
    if (!record.is_object()) {
        return {};
    }
    const auto value = record.find(key);
    return value != record.end() && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                                       : std::string_view();
}

QString inboxQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Records by id, in first-seen order; a later record with a seen id replaces its data in place.
std::vector<const Json*> inboxIndexed(const std::vector<Json>& records, const char* idKey) {
    std::vector<const Json*> ordered;
    ordered.reserve(records.size());
    std::unordered_map<std::string_view, std::size_t> at;
    at.reserve(records.size());
    for (const Json& record : records) {
        const auto [seen, added] = at.try_emplace(inboxRawText(record, idKey), ordered.size());
        if (added) {
            ordered.push_back(&record);
        } else {
            ordered[seen->second] = &record;
        }
    }
    return ordered;
}

}  // namespace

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

QString inboxText(const Json& record, const char* key) {
    if (!record.is_object()) {
        return {};
    }
    const auto value = record.find(key);
    return value != record.end() && value->is_string() ? json::toQt(value->get<std::string>()) : QString();
}

bool MessageInboxItem::isThread() const {
    return thread.has_value() || (notification && inboxText(*notification, "targetType") == kMessageThreadTarget);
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

std::vector<MessageInboxItem> mergeMessageInbox(const std::vector<Json>& notifications,
                                                const std::vector<Json>& threads) {
    std::vector<MessageInboxItem> rows;
    rows.reserve(notifications.size() + threads.size());
    std::vector<std::string_view> groupOrder;
    std::unordered_map<std::string_view, std::vector<const Json*>> groups;
    for (const Json* notification : inboxIndexed(notifications, "notificationId")) {
        if (inboxRawText(*notification, "targetType") == kMessageThreadTargetRaw) {
            auto [group, added] = groups.try_emplace(inboxRawText(*notification, "targetId"));
            if (added) {
                groupOrder.push_back(group->first);
            }
            group->second.push_back(notification);
            continue;
        }
        const QString title = inboxText(*notification, "title");
        rows.push_back({.id = inboxText(*notification, "notificationId"),
                        .title = title.isEmpty() ? QStringLiteral("消息") : title,
                        .timestamp = inboxNumber(*notification, "createdAt"),
                        .unread = inboxUnreadNotification(*notification),
                        .notification = *notification});
    }
    std::vector<std::pair<std::string_view, const Json*>> threadRows;
    std::unordered_set<std::string_view> hasThread;
    for (const Json* thread : inboxIndexed(threads, "threadId")) {
        const std::string_view id = inboxRawText(*thread, "threadId");
        hasThread.insert(id);
        threadRows.emplace_back(id, thread);
    }
    for (const std::string_view id : groupOrder) {
        if (!hasThread.contains(id)) {
            threadRows.emplace_back(id, nullptr);
        }
    }
    static const std::vector<const Json*> noGroup;
    for (const auto& [id, thread] : threadRows) {
        const auto found = groups.find(id);
        std::vector<const Json*> group = found != groups.end() ? std::move(found->second) : noGroup;
        std::stable_sort(group.begin(), group.end(), [](const Json* a, const Json* b) {
            return inboxNumber(*a, "createdAt") > inboxNumber(*b, "createdAt");
        });
        const Json* newest = group.empty() ? nullptr : group.front();
        QString title = thread ? inboxText(*thread, "subject") : QString();
        if (title.isEmpty() && newest) {
            title = inboxText(*newest, "title");
        }
        if (title.isEmpty()) {
            title = QStringLiteral("客服消息");
        }
        const bool hasUpdated = thread && thread->contains("updatedAt") && (*thread)["updatedAt"].is_number();
        const qint64 timestamp = hasUpdated ? inboxNumber(*thread, "updatedAt")
                                            : (newest ? inboxNumber(*newest, "createdAt") : 0);
        const bool unread = (thread && inboxNumber(*thread, "unreadCount") > 0) ||
                            std::any_of(group.begin(), group.end(),
                                        [](const Json* notification) { return inboxUnreadNotification(*notification); });
        MessageInboxItem row{.id = QStringLiteral("thread:") + inboxQString(id), .title = title, .timestamp = timestamp, .unread = unread};
        if (thread) {
            row.thread = *thread;
        }
        if (newest) {
            row.notification = *newest;
        }
        row.notifications.reserve(group.size());
        for (const Json* notification : group) {
            row.notifications.push_back(*notification);
        }
        rows.push_back(std::move(row));
    }
    // The rows are sorted by their place, then moved once: moving whole rows about in the sort costs more.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        const MessageInboxItem& first = rows[a];
        const MessageInboxItem& second = rows[b];
        if (first.unread != second.unread) {
            return first.unread;
        }
        if (first.timestamp != second.timestamp) {
            return first.timestamp > second.timestamp;
        }
        return a < b;
    });
    std::vector<MessageInboxItem> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t index : order) {
        sorted.push_back(std::move(rows[index]));
    }
    return sorted;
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
