/*
 * Carries the message, attachment, notification and thread-copy calls to the server or to the
 * account's documents. Most methods are thin: one request or one document access, awaited and
 * handed back. Sending is the exception: sendMessage lets one send per key run at a time, and
 * sendJournalled stores the full request before posting it, so a send cut short can be repeated
 * with the same requestId. pending, remember and forget work on the same journal records without
 * going through that per-key guard. The stored thread copies lie in the same document store under
 * a collection of their own.
 */
#include "features/messages/infrastructure/rest_communication_repository.h"

#include "core/database/account_document_store.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/snapshots/page_read_cache.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/platform/settled.h"
#include "features/messages/domain/message_validation.h"
#include "features/messages/infrastructure/communication_journal.h"

#include <QDateTime>
#include <QUuid>

namespace verdane {
namespace {

// The id passes through apiPathSegment before it joins the path. Callers append their own suffix,
// such as "/messages" or "/read", after the encoded id.
QString threadPath(const QString& threadId) { return QStringLiteral("/messages/threads/") + apiPathSegment(threadId); }

QString notificationPath(const QString& notificationId) {
    return QStringLiteral("/notifications/") + apiPathSegment(notificationId);
}

// Stores the send record of `key` (a draft becomes one) unless it has one, posts its request and ends the
// record by the answer: gone when confirmed, marked on a definite refusal, kept when undecided.
QCoro::Task<Json> sendJournalled(UserApi api, PendingOperationStore journal, QString key,
                                 std::vector<Json> attachments, QString body, std::optional<QString> subject,
                                 std::optional<QString> threadId) {
    // The stored record decides what is sent. If it already holds a request, the body, subject,
    // attachments and threadId passed in are not used.
    auto reading = journal.get(key);
    std::optional<Json> record = co_await std::move(reading);
    if (!record || !record->contains("request")) {
        // Runs for a new request only; a stored one is posted again without another check. It
        // comes before the put, so a message that fails here leaves the record as it was.
        validateMessage(body, attachments, subject);
        Json mediaIds = Json::array();
        for (const Json& attachment : attachments) {
            // An attachment without a mediaId contributes a null, so the ids keep the order and
            // number of the attachments.
            mediaIds.push_back(attachment.value("mediaId", Json()));
        }
        // The id is drawn once and stored inside the body. Each repeat of this record therefore
        // carries the same requestId, while a send built after the record is gone gets a new one.
        Json requestBody{{"requestId", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))}};
        // Only a new thread has a subject. Without a threadId the field is always present, as an
        // empty string when no subject was given.
        if (!threadId) {
            requestBody["subject"] = json::toStd(subject.value_or(QString()).trimmed());
        }
        requestBody["bodyMarkdown"] = json::toStd(body);
        requestBody["mediaIds"] = mediaIds;
        // Built afresh, so of the draft only the diagnostic survives.
        Json next = Json::object();
        if (record && record->contains("diagnostic")) {
            next["diagnostic"] = (*record)["diagnostic"];
        }
        next["request"] = Json{{"method", "POST"},
                               {"path", json::toStd(threadId ? threadPath(*threadId) + QStringLiteral("/messages")
                                                             : QStringLiteral("/messages/threads"))},
                               {"body", requestBody}};
        // The whole attachment objects are kept beside the request, whose body holds their ids
        // alone.
        next["attachments"] = Json(attachments);
        // The put must finish before the post. Were the order reversed, a process ending in
        // between could leave a sent message with no record of its requestId.
        auto storing = journal.put(key, next);
        co_await std::move(storing);
        record = std::move(next);
    }
    const Json& request = (*record)["request"];
    // The path is read from the record as well, so a repeat goes to the thread, or the new thread,
    // chosen the first time.
    const QString path = json::toQt(request.value("path", std::string()));
    std::exception_ptr refusal;
    try {
        auto posting = api.post(path, request.value("body", Json::object()));
        const Json data = co_await std::move(posting);
        Json answer = objectJson(data);
        // The record goes only once an answer has arrived and been read; an exception before this
        // point leaves the request in the journal.
        auto removing = journal.remove(key);
        co_await std::move(removing);
        co_return answer;
    } catch (const UserApiException& failure) {
        // An undecided failure is passed on with the record untouched, so the next send under this
        // key posts the same request. Exceptions of other types are not caught at all and have the
        // same effect on the record.
        if (!definitelyRejected(failure)) {
            throw;
        }
        // co_await is not allowed inside a catch handler, so the exception is kept here and the
        // record is marked after the block.
        refusal = std::current_exception();
    }
    (*record)["rejected"] = true;
    // The caller learns of the refusal only after the mark is stored. The request stays in the
    // record beside the mark; if this put throws, its exception is the one the caller gets.
    auto marking = journal.put(key, *record);
    co_await std::move(marking);
    std::rethrow_exception(refusal);
}

}  // namespace

// Members are initialised in the order the class declares them, so documents_ is ready when
// journal_ is built from it; the parameter of that name has been moved from by then. An empty
// `now` is replaced by the system clock, so now_ can be called without a check.
RestCommunicationRepository::RestCommunicationRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents,
                                                         QString baseUrl, AttachmentWait wait,
                                                         std::function<qint64()> now)
    : api_(std::move(api)),
      documents_(std::move(documents)),
      journal_(documents_, communicationJournalPolicy()),
      baseUrl_(std::move(baseUrl)),
      wait_(std::move(wait)),
      now_(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

QString RestCommunicationRepository::accountScope() const { return readAccountScope(baseUrl_, api_.userId()); }

// Pages hold 20 threads. unreadOnly is always sent, as "true" or "false", whereas notifications
// leaves it out when it is false.
QCoro::Task<Json> RestCommunicationRepository::threads(int page, bool unreadOnly) const {
    auto reading = api_.get(QStringLiteral("/messages/threads"),
                            {{QStringLiteral("page"), QString::number(page)},
                             {QStringLiteral("size"), QStringLiteral("20")},
                             {QStringLiteral("unreadOnly"), unreadOnly ? QStringLiteral("true") : QStringLiteral("false")}});
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> RestCommunicationRepository::thread(QString threadId) const {
    auto reading = api_.get(threadPath(threadId));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

// Pages hold 50 messages, not 20 as for the thread list.
QCoro::Task<Json> RestCommunicationRepository::messages(QString threadId, int page) const {
    auto reading = api_.get(threadPath(threadId) + QStringLiteral("/messages"),
                            {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QStringLiteral("50")}});
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

// Sends a position, not a list of messages: throughSequence is the sequence the caller has read up
// to.
QCoro::Task<> RestCommunicationRepository::markThreadRead(QString threadId, qint64 sequence) const {
    auto marking = api_.post(threadPath(threadId) + QStringLiteral("/read"), Json{{"throughSequence", sequence}});
    co_await std::move(marking);
}

QCoro::Task<Json> RestCommunicationRepository::sendMessage(QString key, std::vector<Json> attachments, QString body,
                                                           std::optional<QString> subject,
                                                           std::optional<QString> threadId) const {
    // sends_ is touched again after the wait, so the repository must outlive it even if the caller
    // lets go. shared_from_this throws unless a shared_ptr already owns the object.
    const auto self = shared_from_this();
    // A send asked for while one of the same key runs joins it: two sends that both found no send record
    // would each build one and post two messages.
    auto sending = sends_[key].run([api = api_, journal = journal_, key, attachments = std::move(attachments),
                                    body = std::move(body), subject = std::move(subject),
                                    threadId = std::move(threadId)]() mutable {
        return sendJournalled(std::move(api), std::move(journal), std::move(key), std::move(attachments),
                              std::move(body), std::move(subject), std::move(threadId));
    });
    // settled turns a failure into a value, so the map is tidied after a failed send as well as
    // after a good one; the error is rethrown below.
    auto settling = settled(std::move(sending));
    Settled<Json> answer = co_await std::move(settling);
    // The entry is looked up again because the map may have changed during the wait. With two
    // callers joined on one key, the first to resume may erase it and the second finds nothing. An
    // entry whose flight is running again is left alone.
    if (const auto found = self->sends_.find(key); found != self->sends_.end() && !found->second.runningAny()) {
        self->sends_.erase(found);
    }
    if (answer.error) {
        std::rethrow_exception(answer.error);
    }
    co_return std::move(*answer.value);
}

// Empty content and content above the limit are refused before any request; exactly
// kMessageAttachmentBytes passes. The text spells out 10 MiB and does not follow the constant. The
// file is always sent as application/octet-stream, whatever its name.
QCoro::Task<Json> RestCommunicationRepository::uploadAttachment(QByteArray bytes, QString fileName) const {
    if (bytes.isEmpty() || bytes.size() > kMessageAttachmentBytes) {
        throw UserApiException(QStringLiteral("单个附件需在 10 MiB 以内"));
    }
    MultipartForm form;
    form.addFile({.name = QStringLiteral("file"),
                  .fileName = fileName,
                  .contentType = QStringLiteral("application/octet-stream"),
                  .content = bytes});
    auto uploading = api_.request(QStringLiteral("POST"), QStringLiteral("/messages/attachments"), {.form = form});
    const Json data = co_await std::move(uploading);
    co_return objectJson(data);
}

QCoro::Task<> RestCommunicationRepository::deleteAttachment(QString mediaId) const {
    auto removing = api_.deleteRequest(QStringLiteral("/messages/attachments/") + apiPathSegment(mediaId));
    co_await std::move(removing);
}

QCoro::Task<Json> RestCommunicationRepository::attachmentUsage() const {
    auto reading = api_.get(QStringLiteral("/messages/attachments/usage"));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

// The downloader lives in this coroutine's frame, so it stays valid until the awaited download
// ends.
QCoro::Task<QByteArray> RestCommunicationRepository::attachmentBytes(QString mediaId,
                                                                     std::shared_ptr<CancelToken> cancelToken) const {
    const AttachmentDownloader downloader(api_, wait_);
    auto downloading = downloader.download(std::move(mediaId), std::move(cancelToken));
    QByteArray bytes = co_await std::move(downloading);
    co_return bytes;
}

// Returns the record as stored, so the caller must tell a draft from a send by its fields.
QCoro::Task<std::optional<Json>> RestCommunicationRepository::pending(QString key) const {
    auto reading = journal_.get(std::move(key));
    std::optional<Json> record = co_await std::move(reading);
    co_return record;
}

// Writes the whole record under the key. sendJournalled looks for "request" in it: a record
// without one counts as a draft, and the next send builds a new request.
QCoro::Task<> RestCommunicationRepository::remember(QString key, Json record) const {
    auto storing = journal_.put(std::move(key), std::move(record));
    co_await std::move(storing);
}

// Drops the stored requestId along with the record, so a later send under this key counts as a new
// message.
QCoro::Task<> RestCommunicationRepository::forget(QString key) const {
    auto removing = journal_.remove(std::move(key));
    co_await std::move(removing);
}

// Here the caller picks the page size. The answer is returned as it came, without the objectJson
// step of the message calls.
QCoro::Task<Json> RestCommunicationRepository::notifications(int page, int size, bool unreadOnly) const {
    QueryParameters query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QString::number(size)}};
    if (unreadOnly) {
        query.append({QStringLiteral("unreadOnly"), QStringLiteral("true")});
    }
    auto reading = api_.get(QStringLiteral("/notifications"), std::move(query));
    const Json data = co_await std::move(reading);
    co_return data;
}

QCoro::Task<Json> RestCommunicationRepository::unreadNotificationCount() const {
    auto reading = api_.get(QStringLiteral("/notifications/unread-count"));
    const Json data = co_await std::move(reading);
    co_return data;
}

QCoro::Task<Json> RestCommunicationRepository::notification(QString notificationId) const {
    auto reading = api_.get(notificationPath(notificationId));
    const Json data = co_await std::move(reading);
    co_return data;
}

QCoro::Task<> RestCommunicationRepository::markNotificationRead(QString notificationId) const {
    auto posting = api_.post(notificationPath(notificationId) + QStringLiteral("/read"));
    co_await std::move(posting);
}

// Each call makes a new cache object, but all of them work on the same account documents.
std::shared_ptr<PageReadCache> RestCommunicationRepository::inboxReadCache() const {
    return std::make_shared<PageReadCache>(baseUrl_, documents_);
}

// Reads the local copy only and makes no request; fetching the thread is the job of thread().
QCoro::Task<std::optional<Json>> RestCommunicationRepository::storedThread(QString threadId) const {
    auto reading = documents_->get(kThreadReadCopies, std::move(threadId));
    std::optional<Json> copy = co_await std::move(reading);
    co_return copy;
}

QCoro::Task<> RestCommunicationRepository::storeThread(QString threadId, Json copy) const {
    auto storing = documents_->put(kThreadReadCopies, std::move(threadId), std::move(copy));
    co_await std::move(storing);
}

QCoro::Task<> RestCommunicationRepository::forgetStoredThread(QString threadId) const {
    auto removing = documents_->remove(kThreadReadCopies, std::move(threadId));
    co_await std::move(removing);
}

}  // namespace verdane
