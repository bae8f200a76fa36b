#pragma once
// The one gateway between the messages feature and the service: threads and
// their messages, read marks, sends through the send journal, attachments and
// the business e-mail box. It keeps nothing in memory: answers come back as
// the service's JSON objects, and every durable state (drafts, send records,
// e-mail records) lives in the account's "communication.pending.v1" documents.
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_request_options.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class PageReadCache;

inline const QString kThreadReadCopies = QStringLiteral("message.thread.read.v1");
inline const QString kCommunicationPending = QStringLiteral("communication.pending.v1");
inline const QString kEmailVerificationKey = QStringLiteral("email-verification");
inline const QString kEmailChangeKey = QStringLiteral("email-change");

class CommunicationRepository {
public:
    virtual ~CommunicationRepository() = default;

    // The JSON text of [API base address, user id]: pages key their state by it.
    virtual QString accountScope() const = 0;
    virtual QString userId() const = 0;

    virtual QCoro::Task<Json> threads(int page = 1, bool unreadOnly = false) const = 0;
    virtual QCoro::Task<Json> thread(QString threadId) const = 0;
    virtual QCoro::Task<Json> messages(QString threadId, int page = 1) const = 0;
    virtual QCoro::Task<> markThreadRead(QString threadId, qint64 sequence) const = 0;
    // Replays a stored send record unchanged; otherwise validates and journals a new one first.
    virtual QCoro::Task<Json> sendMessage(QString key, std::vector<Json> attachments, QString body,
                                          std::optional<QString> subject, std::optional<QString> threadId) const = 0;
    virtual QCoro::Task<Json> uploadAttachment(QByteArray bytes, QString fileName) const = 0;
    virtual QCoro::Task<> deleteAttachment(QString mediaId) const = 0;
    virtual QCoro::Task<Json> attachmentUsage() const = 0;
    virtual QCoro::Task<QByteArray> attachmentBytes(QString mediaId,
                                                    std::shared_ptr<CancelToken> cancelToken = {}) const = 0;

    virtual QCoro::Task<std::optional<Json>> pending(QString key) const = 0;
    virtual QCoro::Task<> remember(QString key, Json record) const = 0;
    virtual QCoro::Task<> forget(QString key) const = 0;

    // Notifications, read through the same per-user client. A notification id goes
    // into its path as one segment; one that cannot be ("", ".", "..") is refused
    // with a ValidationException before any request is made.
    // A page of notifications, `size` to the page; only the unread ones when asked.
    virtual QCoro::Task<Json> notifications(int page, int size, bool unreadOnly = false) const = 0;
    virtual QCoro::Task<Json> unreadNotificationCount() const = 0;
    virtual QCoro::Task<Json> notification(QString notificationId) const = 0;
    virtual QCoro::Task<> markNotificationRead(QString notificationId) const = 0;

    // The stored copy of a thread ("message.thread.read.v1", keyed by thread id).
    virtual QCoro::Task<std::optional<Json>> storedThread(QString threadId) const = 0;
    virtual QCoro::Task<> storeThread(QString threadId, Json copy) const = 0;
    virtual QCoro::Task<> forgetStoredThread(QString threadId) const = 0;
    // A read cache of the inbox's pages over the account's documents.
    virtual std::shared_ptr<PageReadCache> inboxReadCache() const = 0;

    // The business e-mail box.
    virtual QCoro::Task<Json> email() const = 0;
    virtual QCoro::Task<Json> requestVerification(QString address, bool newRequest = false) const = 0;
    virtual QCoro::Task<Json> recoverVerification() const = 0;
    virtual QCoro::Task<Json> confirmVerification(QString code) const = 0;
    virtual QCoro::Task<Json> changeEmail(Json state, std::optional<bool> enabled, bool unlink = false) const = 0;
    virtual QCoro::Task<Json> recoverEmailChange() const = 0;
};

}  // namespace verdane
