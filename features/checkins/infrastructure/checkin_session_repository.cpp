/*
 * Carries out check-in session calls and keeps a journal of each write, so that a write whose
 * answer was lost can be sent again unchanged. The session writes build a record in operation(),
 * which takes the check-in's lock, refuses while another record is pending, stores the new one and
 * passes it to send(). That method raises the attempt count, makes the request, and then removes
 * the record or marks it for recover() or reviewRejected(). Feedback orders follow a similar
 * course in a collection of their own, keyed by record id. Definitions and sessions that were read
 * are cached in the same store.
 */
#include "features/checkins/infrastructure/checkin_session_repository.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "core/network/snapshots/snapshot_read_budget.h"
#include "features/checkins/domain/checkin_journal_rules.h"
#include "features/tavix/domain/tavix_form_rejections.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

namespace verdane {
namespace {

const QString kRecoverFirst = QStringLiteral("请先恢复上次操作结果");
const QString kBusy = QStringLiteral("正在处理这项打卡，请稍候");
const QString kPagesIncomplete = QStringLiteral("分页记录不完整");

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString checkinKey(qint64 checkinId) { return QString::number(checkinId); }

// The record with "attempts" raised by one; a record without the field counts as 1.
Json raisedAttempts(const Json& record) {
    Json copy = record;
    const Json attempts = record.value("attempts", Json());
    // A record without a count is taken as sent once and becomes 2, so it can never pass for a
    // first attempt.
    copy["attempts"] = (attempts.is_number_integer() ? attempts.get<qint64>() : 1) + 1;
    return copy;
}

bool firstAttempt(const Json& record) {
    const Json attempts = record.value("attempts", Json());
    // Only an explicit 0 means "not sent yet". This matters because a refusal of a first send
    // proves that nothing was applied, while a refusal of a later one does not.
    return attempts.is_number_integer() && attempts.get<qint64>() == 0;
}

bool flagOf(const Json& record, const char* key) {
    const Json value = record.value(key, Json());
    return value.is_boolean() && value.get<bool>();
}

HttpHeaders headersOf(const Json& record) {
    HttpHeaders headers;
    const Json stored = record.value("headers", Json::object());
    if (stored.is_object()) {
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            // Stored headers that are not strings are skipped, and the rest are sent as they were
            // recorded.
            if (it->is_string()) {
                headers.set(json::toQt(it.key()), json::toQt(it->get<std::string>()));
            }
        }
    }
    return headers;
}

// The walk of a check-in's session pages, checked page by page.
struct OpenDraftWalk {
    qint64 checkinId;
    // The total from the first page that gave one; each later page that gives a total must repeat
    // it.
    std::optional<qint64> totalElements;
    // Filled by openDraft after each page, not by check(), and compared with the total at the end.
    QSet<QString> seen;

    // The page's sessions; FormatException for any breach of the paging rules.
    std::vector<Json> check(const Json& page, qint64 asked) {
        const Json content = page.is_object() ? page.value("content", Json()) : Json();
        std::vector<Json> sessions = objectList(content);
        const Json total = page.value("totalElements", Json());
        if (!total.is_null()) {
            if (!total.is_number_integer() || total.get<qint64>() < 0 ||
                (totalElements && *totalElements != total.get<qint64>())) {
                throw FormatException(kPagesIncomplete);
            }
            totalElements = total.get<qint64>();
        }
        const Json number = page.value("number", Json());
        // Pages are asked for from 1 but numbered from 0 in the answer, so asking for page 3 must
        // bring number 2. An absent number is accepted.
        if (!number.is_null() && !(number.is_number_integer() && number.get<qint64>() == asked - 1)) {
            throw FormatException(kPagesIncomplete);
        }
        const Json last = page.value("last", Json());
        // An empty page that says more will follow contradicts itself, and following it could go
        // on without end.
        if (sessions.empty() && last.is_boolean() && !last.get<bool>()) {
            throw FormatException(kPagesIncomplete);
        }
        for (const Json& session : sessions) {
            const Json id = session.value("sessionId", Json());
            const Json checkin = session.value("checkinId", Json());
            // A session of another check-in, or one without an id, fails the whole page. openDraft
            // relies on this when it reads "sessionId" as a string without testing it.
            if (!checkin.is_number_integer() || checkin.get<qint64>() != checkinId || !id.is_string() ||
                id.get<std::string>().empty()) {
                throw FormatException(QStringLiteral("响应与原请求不一致，请查询原请求结果"));
            }
        }
        return sessions;
    }
};

}  // namespace

UserApiException checkinRefusal(const QString& message) { return UserApiException(message); }

// Holds a check-in id in the lock set for the life of one operation.
class CheckinSessionRepository::Lock {
public:
    Lock(std::shared_ptr<QSet<qint64>> locks, qint64 checkinId) : locks_(std::move(locks)), checkinId_(checkinId) {
        // A second operation is turned away at once and does not wait. Since the constructor
        // throws before inserting, its destructor does not run and the holder's entry stays in the
        // set.
        if (locks_->contains(checkinId_)) {
            throw checkinRefusal(kBusy);
        }
        locks_->insert(checkinId_);
    }
    ~Lock() { locks_->remove(checkinId_); }
    // A copy would remove the id when it died, while the first holder was still at work.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    std::shared_ptr<QSet<qint64>> locks_;
    qint64 checkinId_;
};

CheckinSessionRepository::CheckinSessionRepository(std::shared_ptr<UserApi> api,
                                                   std::shared_ptr<AccountDocumentStore> store, Options options)
    : api_(std::move(api)), store_(std::move(store)), options_(std::move(options)) {}

QString CheckinSessionRepository::draftKey(qint64 checkinId) {
    // Drafts and draft updates use a prefixed key, "checkin:42", while the pending, definition and
    // open-session entries use the bare "42" of checkinKey.
    return QStringLiteral("checkin:") + QString::number(checkinId);
}

QCoro::Task<std::optional<Json>> CheckinSessionRepository::draft(qint64 checkinId) {
    // Keeps the repository alive while the coroutine is suspended, so the object must be owned by
    // a shared_ptr. The other methods that take self do it for the same reason.
    const auto self = shared_from_this();
    auto reading = store_->get(checkin_collections::drafts, draftKey(checkinId));
    co_return co_await std::move(reading);
}

QCoro::Task<> CheckinSessionRepository::putDraft(qint64 checkinId, Json document) {
    const auto self = shared_from_this();
    auto writing = store_->put(checkin_collections::drafts, draftKey(checkinId), std::move(document));
    co_await std::move(writing);
}

QCoro::Task<> CheckinSessionRepository::removeDraft(qint64 checkinId) {
    const auto self = shared_from_this();
    auto removing = store_->remove(checkin_collections::drafts, draftKey(checkinId));
    co_await std::move(removing);
}

QCoro::Task<std::optional<Json>> CheckinSessionRepository::draftUpdate(qint64 checkinId) {
    const auto self = shared_from_this();
    auto reading = store_->get(checkin_collections::draftUpdates, draftKey(checkinId));
    co_return co_await std::move(reading);
}

QCoro::Task<> CheckinSessionRepository::putDraftUpdate(qint64 checkinId, Json document) {
    const auto self = shared_from_this();
    auto writing = store_->put(checkin_collections::draftUpdates, draftKey(checkinId), std::move(document));
    co_await std::move(writing);
}

QCoro::Task<> CheckinSessionRepository::removeDraftUpdate(qint64 checkinId) {
    const auto self = shared_from_this();
    auto removing = store_->remove(checkin_collections::draftUpdates, draftKey(checkinId));
    co_await std::move(removing);
}

QString CheckinSessionRepository::sessionPath(const QString& sessionId, const QString& action) {
    // reviewRejected takes the session id back out of a stored path by its shape, so this prefix
    // and the pattern there must change together.
    QString path = QStringLiteral("/checkins/sessions/") + apiPathSegment(sessionId);
    if (!action.isEmpty()) {
        path += u'/' + action;
    }
    return path;
}

QString CheckinSessionRepository::recordPath(const QString& recordId, const QString& action) {
    QString path = QStringLiteral("/checkins/records/") + apiPathSegment(recordId);
    if (!action.isEmpty()) {
        path += u'/' + action;
    }
    return path;
}

QCoro::Task<CheckinSession> CheckinSessionRepository::get(QString sessionId) {
    const auto self = shared_from_this();
    auto read = api_->get(sessionPath(sessionId));
    const Json answer = co_await std::move(read);
    const CheckinSession session = CheckinSession::fromJson(answer);
    // The cache is written only once the answer has proved to be an object with a string id;
    // otherwise an exception leaves the older entry in place.
    auto storing = store_->put(checkin_collections::sessions, session.id(), session.json());
    co_await std::move(storing);
    co_return session;
}

QCoro::Task<Json> CheckinSessionRepository::definition(qint64 checkinId) {
    const auto self = shared_from_this();
    // Returns the service's answer without storing it; refreshDefinition makes the same request
    // and also updates the stored copy.
    auto read = api_->get(QStringLiteral("/checkins/") + checkinKey(checkinId));
    co_return co_await std::move(read);
}

QCoro::Task<Json> CheckinSessionRepository::refreshDefinition(qint64 checkinId) {
    const auto self = shared_from_this();
    auto read = api_->get(QStringLiteral("/checkins/") + checkinKey(checkinId));
    const Json answer = co_await std::move(read);
    // The check comes before the write, so an answer that is not an object cannot replace a good
    // stored definition.
    const Json object = objectJson(answer);
    auto storing = store_->put(checkin_collections::definitions, checkinKey(checkinId), object);
    co_await std::move(storing);
    co_return object;
}

QCoro::Task<std::optional<Json>> CheckinSessionRepository::storedDefinition(qint64 checkinId) {
    const auto self = shared_from_this();
    auto reading = store_->get(checkin_collections::definitions, checkinKey(checkinId));
    co_return co_await std::move(reading);
}

QCoro::Task<Json> CheckinSessionRepository::postRecord(qint64 checkinId, Json body) {
    const auto self = shared_from_this();
    // This post goes out directly, with no lock and no pending record, so recover() knows nothing
    // of it and a caller that needs a replay must keep the body itself.
    auto posting = api_->post(QStringLiteral("/checkins/") + checkinKey(checkinId) + QStringLiteral("/records"), body);
    co_return co_await std::move(posting);
}

QCoro::Task<Json> CheckinSessionRepository::list(qint64 checkinId, bool openOnly, qint64 page) {
    QueryParameters query{{QStringLiteral("page"), QString::number(page)},
                          {QStringLiteral("size"), QString::number(kCheckinSessionPageSize)}};
    if (openOnly) {
        query.append({QStringLiteral("openOnly"), QStringLiteral("true")});
    }
    auto read = api_->get(QStringLiteral("/checkins/") + checkinKey(checkinId) + QStringLiteral("/sessions"), query);
    co_return co_await std::move(read);
}

QCoro::Task<> CheckinSessionRepository::requireNoPending(qint64 checkinId) {
    auto reading = store_->get(checkin_collections::pending, checkinKey(checkinId));
    // The mere presence of a record blocks, whatever its flags: a rejected one must also be
    // cleared through reviewRejected first.
    if (const std::optional<Json> record = co_await std::move(reading)) {
        throw checkinRefusal(kRecoverFirst);
    }
}

QCoro::Task<Json> CheckinSessionRepository::operation(qint64 checkinId, QString path, Json fields, bool versioned,
                                                      qint64 version) {
    const auto self = shared_from_this();
    // The request id is made once and becomes part of the stored body, so each later send of this
    // record repeats it and the service can recognise the same request.
    Json body{{"requestId", json::toStd(newRequestId())}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        body[it.key()] = it.value();
    }
    Json headers = Json::object();
    if (versioned) {
        // The version the caller last saw travels as a precondition and is stored with the record,
        // so a replay asks for the change against that same version and not a newer one.
        headers["If-Match"] = json::toStd(QString::number(version));
    }
    const Json made{{"attempts", 0}, {"method", "POST"}, {"path", json::toStd(path)}, {"body", body}, {"headers", headers}};
    // Once through the JSON text, so the stored and the sent record are the same values.
    const Json record = *json::parse(json::dump(made));

    // Taken before the pending check, since both the check and the write suspend: without the lock
    // two operations could each find no record and then overwrite one another. It is held until
    // the coroutine ends, the second send included.
    Lock lock(locks_, checkinId);
    auto checking = requireNoPending(checkinId);
    co_await std::move(checking);
    auto storing = store_->put(checkin_collections::pending, checkinKey(checkinId), record);
    co_await std::move(storing);
    std::optional<UserApiException> lost;
    try {
        auto sending = send(checkinId, record);
        co_return co_await std::move(sending);
    } catch (const UserApiException& error) {
        // Any other failure is an answer from the service, and send() has already marked the
        // record for it.
        if (!error.networkUnavailable()) {
            throw;
        }
        // The failure is carried out of the handler because co_await is not allowed inside a catch
        // block.
        lost = error;
    }
    // The answer was lost: one more send of the same record, at once.
    auto rereading = store_->get(checkin_collections::pending, checkinKey(checkinId));
    // The record is read again because send() has rewritten it. It now has "attempts" 1, so the
    // second send stores 2 and is no longer judged as a first one.
    const std::optional<Json> stored = co_await std::move(rereading);
    if (!stored || flagOf(*stored, "rejected")) {
        throw *lost;
    }
    // There is no third try here: if this send fails too, its own error reaches the caller and the
    // record waits for recover().
    auto resending = send(checkinId, *stored);
    co_return co_await std::move(resending);
}

QCoro::Task<Json> CheckinSessionRepository::send(qint64 checkinId, Json record) {
    // Must be read from the record as it came in, before the count is raised.
    const bool first = firstAttempt(record);
    const Json copy = raisedAttempts(record);
    const QString key = checkinKey(checkinId);
    // The raised count is stored before the request leaves. If the process dies in between, the
    // record says 1, so the next send counts as a replay even though the service may never have
    // seen the first.
    auto storing = store_->put(checkin_collections::pending, key, copy);
    co_await std::move(storing);
    if (options_.crashHook) {
        options_.crashHook("afterJournal");
    }

    std::optional<UserApiException> failure;
    Json answer;
    // Only UserApiException is handled. Anything else leaves the copy stored without new flags,
    // which checkinJournalAutoRecovers reads as fit for replay unless earlier flags forbid it.
    try {
        auto request = api_->request(json::toQt(copy.value("method", std::string("POST"))),
                                     json::toQt(copy.value("path", std::string())),
                                     {.body = copy.value("body", Json::object()), .headers = headersOf(copy)});
        answer = co_await std::move(request);
    } catch (const UserApiException& error) {
        failure = error;
    }
    if (!failure && options_.crashHook) {
        options_.crashHook("afterAnswer");
    }
    if (!failure) {
        // The receipt and the cached session are written before the pending record is removed. A
        // crash between these steps leaves the record in place, and the same request is sent again
        // instead of its result being lost. There is one receipt per check-in, replaced by the
        // next success.
        auto receipt = store_->put(checkin_collections::receipts, key, Json{{"operation", copy}, {"result", answer}});
        co_await std::move(receipt);
        // Only an answer shaped like a session goes into the session cache; any other answer is
        // kept in the receipt alone.
        if (answer.is_object() && answer.contains("revisions") && answer.value("sessionId", Json()).is_string()) {
            auto caching = store_->put(checkin_collections::sessions, json::toQt(answer["sessionId"].get<std::string>()),
                                       answer);
            co_await std::move(caching);
        }
        auto removing = store_->remove(checkin_collections::pending, key);
        co_await std::move(removing);
        co_return answer;
    }

    const UserApiException& error = *failure;
    // When the very first send is rejected for its form, nothing was applied, so the record is
    // dropped and the user can correct the answers without a review. On a replay this does not
    // hold, as an earlier send may have succeeded.
    if (first && isDefinitiveTavixFormRejection(std::make_exception_ptr(error))) {
        // The copy just written is passed along, so that only this record is deleted and not one
        // that has taken its place.
        auto deleting = store_->deleteIfUnchanged(checkin_collections::pending, key, copy);
        co_await std::move(deleting);
        throw error;
    }
    Json marked = copy;
    // A first send refused with 403, say, is stored as rejected with "autoRecover" false, which
    // opens the way to reviewRejected and closes automatic replay.
    if (first && isCheckinRefusal(error)) {
        marked["rejected"] = true;
        marked["errorCode"] = error.errorCode() ? Json(json::toStd(*error.errorCode())) : Json();
        marked["autoRecover"] = false;
    } else {
        // A 503 stores true and leaves the record to be replayed. A 412 on a replay stores false
        // and also sets "refusedOnReplay", so it becomes reviewable without being called rejected.
        marked["autoRecover"] = checkinAutoRecover(error);
        if (isCheckinRefusal(error)) {
            // A replay the service refuses (a version moved on, say) would
            // otherwise lock the check-in: the user may review it like a
            // first-send refusal.
            marked["refusedOnReplay"] = true;
            marked["errorCode"] = error.errorCode() ? Json(json::toStd(*error.errorCode())) : Json();
        }
    }
    auto keeping = store_->put(checkin_collections::pending, key, marked);
    co_await std::move(keeping);
    throw error;
}

QCoro::Task<CheckinSession> CheckinSessionRepository::create(qint64 checkinId, qint64 definitionRevision,
                                                             Json answers) {
    // There is no session yet whose version could be checked, so the request goes without
    // If-Match. Its path also has no session id, which is why reviewRejected looks for an open
    // draft in this case.
    auto writing = operation(checkinId, QStringLiteral("/checkins/") + checkinKey(checkinId) + QStringLiteral("/sessions"),
                             Json{{"definitionRevision", definitionRevision}, {"answers", std::move(answers)}}, false, 0);
    co_return CheckinSession::fromJson(co_await std::move(writing));
}

QCoro::Task<CheckinSession> CheckinSessionRepository::revise(CheckinSession session, Json answers) {
    auto writing = operation(session.checkinId(), sessionPath(session.id(), QStringLiteral("revisions")),
                             Json{{"answers", std::move(answers)}}, true, session.version());
    co_return CheckinSession::fromJson(co_await std::move(writing));
}

QCoro::Task<CheckinAdviceQuote> CheckinSessionRepository::quote(CheckinSession session) {
    const auto self = shared_from_this();
    // A quote changes no answers and is not journaled, but it is refused while a write is
    // unresolved, because the session's version and revision may already be out of date.
    auto checking = requireNoPending(session.checkinId());
    co_await std::move(checking);
    auto request = api_->post(sessionPath(session.id(), QStringLiteral("advice-quote")), std::nullopt,
                              HttpHeaders{{QStringLiteral("If-Match"), QString::number(session.version())}});
    co_return CheckinAdviceQuote::fromJson(co_await std::move(request));
}

QCoro::Task<Json> CheckinSessionRepository::advice(CheckinSession session, CheckinAdviceQuote quote, qint64 nowMs) {
    // The price was confirmed for one revision of one session. A quote for other answers, or one
    // past its time, is refused here before anything is journaled.
    if (quote.sessionId() != session.id() || quote.revision() != session.currentRevision() || quote.expired(nowMs)) {
        throw checkinRefusal(QStringLiteral("答案或报价已变化，请重新报价并确认"));
    }
    // The amount accepted is the quote's own maximum, sent as a number: "12.30" goes out as 12.3.
    const Json maximum = quote.maximum().jsonNumber();
    auto writing = operation(session.checkinId(), sessionPath(session.id(), QStringLiteral("advices")),
                             Json{{"quoteId", json::toStd(quote.id())}, {"maximumAcceptedCharge", maximum}}, true,
                             session.version());
    co_return co_await std::move(writing);
}

QCoro::Task<CheckinSession> CheckinSessionRepository::finalize(CheckinSession session, bool requestFeedback) {
    Json fields{{"requestFeedback", requestFeedback}};
    if (requestFeedback) {
        // The feedback order gets an id of its own, stored in the journaled body, so replaying the
        // finalize request repeats that id and does not make a second order.
        fields["feedbackRequestId"] = json::toStd(newRequestId());
    }
    auto writing = operation(session.checkinId(), sessionPath(session.id(), QStringLiteral("finalize")),
                             std::move(fields), true, session.version());
    co_return CheckinSession::fromJson(co_await std::move(writing));
}

QCoro::Task<CheckinSession> CheckinSessionRepository::cancel(CheckinSession session) {
    // With no fields the body holds the request id alone; what is to be cancelled follows from the
    // path and the version.
    auto writing = operation(session.checkinId(), sessionPath(session.id(), QStringLiteral("cancel")), Json::object(),
                             true, session.version());
    co_return CheckinSession::fromJson(co_await std::move(writing));
}

QCoro::Task<std::optional<CheckinSession>> CheckinSessionRepository::cachedSession(qint64 checkinId,
                                                                                    std::optional<QString> sessionId) {
    const auto self = shared_from_this();
    // Without an id, the pointer that openDraft stored decides which session is meant. This method
    // reads the store only, so its result may be older than the service's state.
    if (!sessionId) {
        auto pointer = store_->get(checkin_collections::openSession, checkinKey(checkinId));
        const std::optional<Json> stored = co_await std::move(pointer);
        if (stored && stored->is_object() && stored->value("sessionId", Json()).is_string()) {
            sessionId = json::toQt((*stored)["sessionId"].get<std::string>());
        }
    }
    if (!sessionId) {
        co_return std::nullopt;
    }
    auto reading = store_->get(checkin_collections::sessions, *sessionId);
    const std::optional<Json> stored = co_await std::move(reading);
    if (!stored) {
        co_return std::nullopt;
    }
    const CheckinSession session = CheckinSession::fromJson(*stored);
    // A caller may pass any session id, so a cached session that belongs to another check-in is
    // treated as not found.
    if (session.checkinId() != checkinId) {
        co_return std::nullopt;
    }
    co_return session;
}

QCoro::Task<std::optional<CheckinSession>> CheckinSessionRepository::openDraft(qint64 checkinId) {
    const auto self = shared_from_this();
    // One budget is shared by all pages of the walk, not renewed for each.
    SnapshotReadBudget budget;
    OpenDraftWalk walk{checkinId, std::nullopt, {}};
    for (qint64 page = 1;; ++page) {
        auto reading = budget.read([this, checkinId, page] { return list(checkinId, true, page); });
        const Json answer = co_await std::move(reading);
        const std::vector<Json> sessions = walk.check(answer, page);
        for (const Json& session : sessions) {
            // The first draft found ends the walk, so the checks for duplicates and for the total
            // apply only when no draft turns up.
            if (session.value("status", Json()) != Json("DRAFT")) {
                continue;
            }
            const QString id = json::toQt(session["sessionId"].get<std::string>());
            const QString key = checkinKey(checkinId);
            // The session and the pointer to it are written in one transaction, so that
            // cachedSession does not find a pointer whose session was never stored.
            auto storing = store_->transaction([id, key, session](AccountDocumentTransaction& documents) {
                documents.put(checkin_collections::sessions, id, session);
                documents.put(checkin_collections::openSession, key, Json{{"sessionId", json::toStd(id)}});
            });
            co_await std::move(storing);
            co_return CheckinSession::fromJson(session);
        }
        for (const Json& session : sessions) {
            const QString id = json::toQt(session["sessionId"].get<std::string>());
            // An id met twice means the pages shifted during the walk, so another session may have
            // been passed over.
            if (walk.seen.contains(id)) {
                throw FormatException(QStringLiteral("历史分页含重复记录，请刷新重试"));
            }
            walk.seen.insert(id);
        }
        const Json last = answer.value("last", Json());
        // When "last" is absent the walk goes on until a page comes back empty.
        if ((last.is_boolean() && last.get<bool>()) || sessions.empty()) {
            // If the service reports 45 sessions and 44 were seen, the walk fails, because the
            // missing one could be the draft.
            if (walk.totalElements && *walk.totalElements != walk.seen.size()) {
                throw FormatException(kPagesIncomplete);
            }
            // The pointer is removed only after a complete walk without a draft; a walk that
            // throws leaves it as it was.
            auto removing = store_->remove(checkin_collections::openSession, checkinKey(checkinId));
            co_await std::move(removing);
            co_return std::nullopt;
        }
    }
}

QCoro::Task<std::optional<Json>> CheckinSessionRepository::pending(qint64 checkinId) {
    auto reading = store_->get(checkin_collections::pending, checkinKey(checkinId));
    co_return co_await std::move(reading);
}

QCoro::Task<Json> CheckinSessionRepository::recover(qint64 checkinId) {
    const auto self = shared_from_this();
    Lock lock(locks_, checkinId);
    auto reading = store_->get(checkin_collections::pending, checkinKey(checkinId));
    const std::optional<Json> record = co_await std::move(reading);
    if (!record) {
        throw checkinRefusal(QStringLiteral("没有待恢复操作"));
    }
    // The stored request is sent once, with nothing but its count changed. The flags are not
    // consulted here, so an automatic caller has to ask checkinJournalAutoRecovers first.
    auto sending = send(checkinId, *record);
    co_return co_await std::move(sending);
}

QCoro::Task<std::optional<CheckinSession>> CheckinSessionRepository::reviewRejected(qint64 checkinId) {
    const auto self = shared_from_this();
    Lock lock(locks_, checkinId);
    auto reading = store_->get(checkin_collections::pending, checkinKey(checkinId));
    const std::optional<Json> record = co_await std::move(reading);
    // A record whose outcome is still unknown must not be dropped, as the write may have taken
    // effect; it can only be sent again.
    if (!record || !checkinJournalReviewable(*record)) {
        throw checkinRefusal(QStringLiteral("结果尚未明确，请原样恢复"));
    }
    // "/checkins/sessions/abc/finalize" captures "abc", while the path of a create,
    // "/checkins/42/sessions", does not match.
    static const QRegularExpression sessionWrite(QStringLiteral("^/checkins/sessions/([^/]+)/"));
    const auto match = sessionWrite.match(json::toQt(record->value("path", std::string())));
    std::optional<CheckinSession> session;
    if (match.hasMatch()) {
        // The id is decoded here because get() builds its path through sessionPath, which would
        // otherwise encode it a second time.
        auto fetching = get(QUrl::fromPercentEncoding(match.captured(1).toUtf8()));
        session = co_await std::move(fetching);
    } else {
        auto finding = openDraft(checkinId);
        session = co_await std::move(finding);
    }
    // Removal comes after the fresh read. If that read fails, the record stays, the check-in
    // remains blocked and the review can be repeated.
    auto removing = store_->remove(checkin_collections::pending, checkinKey(checkinId));
    co_await std::move(removing);
    co_return session;
}

QCoro::Task<> CheckinSessionRepository::feedback(QString recordId, std::optional<QString> quoteId,
                                                 std::optional<QString> requestId) {
    const auto self = shared_from_this();
    auto reading = store_->get(checkin_collections::feedbackPending, recordId);
    std::optional<Json> record = co_await std::move(reading);
    // A stored record takes precedence: on a replay the quote and request ids passed in are
    // ignored and the stored body is sent again.
    if (!record) {
        // With neither a stored record nor a request id there is no confirmed order to send, so
        // nothing is written.
        if (!requestId) {
            throw checkinRefusal(QStringLiteral("请先确认最终反馈报价"));
        }
        Json body{{"requestId", json::toStd(*requestId)}};
        if (quoteId) {
            body["quoteId"] = json::toStd(*quoteId);
        }
        record = Json{{"attempts", 0}, {"path", json::toStd(recordPath(recordId, QStringLiteral("feedback")))}, {"body", body}};
        auto storing = store_->put(checkin_collections::feedbackPending, recordId, *record);
        co_await std::move(storing);
    }
    const bool first = firstAttempt(*record);
    const Json copy = raisedAttempts(*record);
    // As in send(), the higher count is stored before the post, so a crash cannot make a replay
    // look like a first attempt.
    auto raising = store_->put(checkin_collections::feedbackPending, recordId, copy);
    co_await std::move(raising);
    std::optional<UserApiException> failure;
    try {
        auto request = api_->post(json::toQt(copy.value("path", std::string())), copy.value("body", Json::object()));
        co_await std::move(request);
    } catch (const UserApiException& error) {
        failure = error;
    }
    if (!failure) {
        auto removing = store_->remove(checkin_collections::feedbackPending, recordId);
        co_await std::move(removing);
        co_return;
    }
    // A quote refusal is final on any attempt: a second send answered 409 with
    // TAVIX_FEEDBACK_QUOTE_EXPIRED is marked rejected, but one answered 404 is not. Without the
    // mark the record stays as stored and the next call sends it again.
    if ((first && isCheckinRefusal(*failure)) || isCheckinFeedbackQuoteRefusal(*failure)) {
        Json marked = copy;
        marked["rejected"] = true;
        auto marking = store_->put(checkin_collections::feedbackPending, recordId, marked);
        co_await std::move(marking);
    }
    throw *failure;
}

QCoro::Task<std::optional<Json>> CheckinSessionRepository::pendingFeedback(QString recordId) {
    auto reading = store_->get(checkin_collections::feedbackPending, recordId);
    co_return co_await std::move(reading);
}

QCoro::Task<> CheckinSessionRepository::clearRejectedFeedback(QString recordId) {
    const auto self = shared_from_this();
    auto reading = store_->get(checkin_collections::feedbackPending, recordId);
    const std::optional<Json> record = co_await std::move(reading);
    // Only a rejected order may be cleared; any other may still have been accepted and has to be
    // sent again through feedback().
    if (!record || !flagOf(*record, "rejected")) {
        throw checkinRefusal(kRecoverFirst);
    }
    // The answer is not used, but the read must succeed before the record is removed: a failure
    // throws and keeps it.
    auto fetching = api_->get(recordPath(recordId));
    co_await std::move(fetching);
    auto removing = store_->remove(checkin_collections::feedbackPending, recordId);
    co_await std::move(removing);
}

}  // namespace verdane
