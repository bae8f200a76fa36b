/*
 * Declares the repository behind the message, notification and e-mail screens, which combines
 * server calls with documents stored for the account. Its methods return tasks and are const, so
 * sends_, the one state they change in the object itself, is mutable. sendMessage, pending,
 * remember and forget share the journal, while the stored thread copies and the inbox cache use
 * the document store directly. An instance must be created through a shared_ptr, since sendMessage
 * takes a share of it.
 */
#pragma once
// CommunicationRepository over the per-user REST client and the account's
// documents (scope [base URL, user id]).
#include "core/auth/single_flight.h"
#include "core/network/api/pending_operation_store.h"
#include "core/network/api/user_api.h"
#include "features/messages/domain/communication_repository.h"
#include "features/messages/infrastructure/attachment_downloader.h"

#include <functional>
#include <map>
#include <memory>

namespace verdane {

// A forward declaration is enough here because the class only holds and passes a shared_ptr to it;
// the .cpp includes the full type.
class AccountDocumentStore;

// Held by shared_ptr only: a recovery that has started keeps the repository.
class RestCommunicationRepository : public CommunicationRepository,
                                    public std::enable_shared_from_this<RestCommunicationRepository> {
public:
    // `now` gives epoch milliseconds (the e-mail records' times and expiry checks).
    RestCommunicationRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents, QString baseUrl,
                                AttachmentWait wait = timedAttachmentWait(),
                                std::function<qint64()> now = {});

    QString accountScope() const override;
    QString userId() const override { return api_.userId(); }

    // threads, thread and messages ask the server each time; none of them reads or writes the
    // stored copies.
    QCoro::Task<Json> threads(int page, bool unreadOnly) const override;
    QCoro::Task<Json> thread(QString threadId) const override;
    QCoro::Task<Json> messages(QString threadId, int page) const override;
    QCoro::Task<> markThreadRead(QString threadId, qint64 sequence) const override;
    // Calls with the same key share one request and one answer. Without a threadId a new thread is
    // started and the subject is used; with one the subject is not sent.
    QCoro::Task<Json> sendMessage(QString key, std::vector<Json> attachments, QString body,
                                  std::optional<QString> subject, std::optional<QString> threadId) const override;
    QCoro::Task<Json> uploadAttachment(QByteArray bytes, QString fileName) const override;
    QCoro::Task<> deleteAttachment(QString mediaId) const override;
    QCoro::Task<Json> attachmentUsage() const override;
    QCoro::Task<QByteArray> attachmentBytes(QString mediaId, std::shared_ptr<CancelToken> cancelToken) const override;

    // Direct access to the journal records that sendMessage also reads and writes, under the same
    // keys.
    QCoro::Task<std::optional<Json>> pending(QString key) const override;
    QCoro::Task<> remember(QString key, Json record) const override;
    QCoro::Task<> forget(QString key) const override;

    QCoro::Task<Json> notifications(int page, int size, bool unreadOnly) const override;
    QCoro::Task<Json> unreadNotificationCount() const override;
    QCoro::Task<Json> notification(QString notificationId) const override;
    QCoro::Task<> markNotificationRead(QString notificationId) const override;

    // The caller keeps these copies up to date: fetching a thread does not store it, and marking
    // it read does not change the copy.
    QCoro::Task<std::optional<Json>> storedThread(QString threadId) const override;
    QCoro::Task<> storeThread(QString threadId, Json copy) const override;
    QCoro::Task<> forgetStoredThread(QString threadId) const override;
    std::shared_ptr<PageReadCache> inboxReadCache() const override;

    QCoro::Task<Json> email() const override;
    QCoro::Task<Json> requestVerification(QString address, bool newRequest) const override;
    QCoro::Task<Json> recoverVerification() const override;
    QCoro::Task<Json> confirmVerification(QString code) const override;
    QCoro::Task<Json> changeEmail(Json state, std::optional<bool> enabled, bool unlink) const override;
    QCoro::Task<Json> recoverEmailChange() const override;

private:
    // Copied into each send, so the running request does not reach back into this object.
    UserApi api_;
    // Must stay declared above journal_, which is constructed from it.
    std::shared_ptr<AccountDocumentStore> documents_;
    // The send journal, on the documents above.
    PendingOperationStore journal_;
    // Part of the account scope and of the inbox cache; the request paths do not contain it.
    QString baseUrl_;
    // Handed to the downloader that attachmentBytes creates for each download.
    AttachmentWait wait_;
    // Never empty after construction, as the constructor puts the system clock in its place.
    std::function<qint64()> now_;
    // The send under way per journal key: one request per key in flight.
    mutable std::map<QString, SingleFlight<Json>> sends_;
};

}  // namespace verdane
