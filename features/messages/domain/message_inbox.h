#pragma once
// One list of the service's notifications and the user's message threads:
// notifications that point at a thread fold into that thread's row, so a
// thread never shows twice. Pure: the inbox page rebuilds it on every redraw.
#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace verdane {

struct MessageInboxItem {
    QString id;
    QString title;
    qint64 timestamp = 0;
    bool unread = false;
    std::optional<Json> thread;
    std::optional<Json> notification;
    std::vector<Json> notifications;

    bool isThread() const;
    QString threadId() const;
};

// Unread rows first, then the newest.
std::vector<MessageInboxItem> mergeMessageInbox(const std::vector<Json>& notifications,
                                                const std::vector<Json>& threads);

// "HH:mm" today, "MM-dd HH:mm" this year, else "yyyy-MM-dd", in local time.
QString inboxTime(qint64 timestamp, const QDateTime& now);

// A number field truncated to an integer; `fallback` when absent or not a number.
qint64 inboxNumber(const Json& record, const char* key, qint64 fallback = 0);
QString inboxText(const Json& record, const char* key);

}  // namespace verdane
