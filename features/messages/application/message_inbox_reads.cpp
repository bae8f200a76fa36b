/*
 * Makes the reads behind one inbox load and checks the shape of their answers before the elements
 * are used. readInboxPage starts its reads side by side and collects them in a fixed order, while
 * readAllUnread asks for one page after another, since each answer tells whether to go on. Both
 * use inboxElements, so a malformed answer ends the load with an exception.
 */
#include "features/messages/application/message_inbox_reads.h"

#include "core/error/data_format_exception.h"
#include "core/platform/settled.h"
#include "features/messages/domain/message_inbox.h"

namespace verdane {
namespace {

// The answer's list of elements; DataFormatException unless it is an object with a list of objects.
Json& inboxElements(Json& answer) {
    if (!answer.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    if (!answer.contains("content") || !answer["content"].is_array()) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    Json& elements = answer["content"];
    for (const Json& element : elements) {
        if (!element.is_object()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
    }
    return elements;
}

// Moves the value out, so an outcome can be unwrapped only once. A failure is rethrown before the
// value is touched.
template <typename T>
T inboxValue(Settled<T>& outcome) {
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    return std::move(*outcome.value);
}

}  // namespace

// The first page of a reset gives "inbox:0:true". The flag belongs in the key because a reset's
// answers also carry the unread lists.
QString inboxReadKey(int page, bool reset) {
    return QStringLiteral("inbox:") + QString::number(page) + u':' + (reset ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<std::vector<Json>> readAllUnread(std::shared_ptr<CommunicationRepository> repository, bool threads) {
    std::vector<Json> all;
    for (int page = threads ? 1 : 0;; ++page) {
        Json answer;
        if (threads) {
            auto reading = repository->threads(page, true);
            answer = co_await std::move(reading);
        } else {
            auto reading = repository->notifications(page, 100, true);
            answer = co_await std::move(reading);
        }
        Json& elements = inboxElements(answer);
        const bool empty = elements.empty();
        for (Json& element : elements) {
            all.push_back(std::move(element));
        }
        // With totalPages 3, threads stop after page 3 (3 >= 3) and notifications after page 2 (2
        // + 1 >= 3), three pages either way.
        const qint64 totalPages = inboxNumber(answer, "totalPages", 1);
        const bool last = answer.value("last", false) == true || (threads ? page >= totalPages : page + 1 >= totalPages);
        if (last || empty) {
            break;
        }
    }
    co_return all;
}

QCoro::Task<InboxPageAnswers> readInboxPage(std::shared_ptr<CommunicationRepository> repository, int page, bool reset) {
    // settled holds a failure until its outcome is unwrapped, so these reads can run together.
    auto notifications = settled(repository->notifications(page, 20));
    auto threads = settled(repository->threads(page + 1, false));
    std::optional<QCoro::Task<Settled<std::vector<Json>>>> unreadNotifications;
    std::optional<QCoro::Task<Settled<std::vector<Json>>>> unreadThreads;
    if (reset) {
        unreadNotifications.emplace(settled(readAllUnread(repository, false)));
        unreadThreads.emplace(settled(readAllUnread(repository, true)));
    }
    InboxPageAnswers answers;
    // Both are awaited before either is unwrapped; when both failed, the notifications' error is
    // the one thrown.
    auto first = co_await std::move(notifications);
    auto second = co_await std::move(threads);
    answers.notifications = inboxValue(first);
    answers.threads = inboxValue(second);
    // Called for the check alone: a wrong shape throws here, before the answers are returned.
    inboxElements(answers.notifications);
    inboxElements(answers.threads);
    if (reset) {
        auto third = co_await std::move(*unreadNotifications);
        auto fourth = co_await std::move(*unreadThreads);
        answers.unreadNotifications = inboxValue(third);
        answers.unreadThreads = inboxValue(fourth);
    }
    co_return answers;
}

}  // namespace verdane
