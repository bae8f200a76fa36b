#pragma once
// The reads of one inbox load: notification page p (from 0) with thread page
// p + 1, and on a reset every unread notification and thread besides.
#include "core/json/json.h"
#include "features/messages/domain/communication_repository.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace verdane {

struct InboxPageAnswers {
    Json notifications;
    Json threads;
    std::vector<Json> unreadNotifications;
    std::vector<Json> unreadThreads;
};

QCoro::Task<InboxPageAnswers> readInboxPage(std::shared_ptr<CommunicationRepository> repository, int page, bool reset);

// Every unread notification (pages of 100 from 0) or thread (pages of 20 from
// 1). Stops at the last page by `last` or `totalPages`, and at a page with no
// elements, so a misreported count cannot make it read forever.
QCoro::Task<std::vector<Json>> readAllUnread(std::shared_ptr<CommunicationRepository> repository, bool threads);

// The key of a load's stored answers.
QString inboxReadKey(int page, bool reset);

}  // namespace verdane
