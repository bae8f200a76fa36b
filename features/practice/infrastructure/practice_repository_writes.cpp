// The practice writes: durable requests journalled in
// "practice_pending_requests" before they leave, the calendar write chain
// with its recovery, and the plan writes.
#include "features/practice/infrastructure/practice_repository_impl.h"

#include "core/database/account_document_store.h"
#include "core/json/compact_json.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_plan_editor_rules.h"
#include "features/practice/domain/practice_request_paths.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/infrastructure/practice_cache_steps.h"
#include "features/practice/infrastructure/practice_collections.h"
#include "features/practice/infrastructure/practice_request_record.h"

#include <QSet>

namespace verdane {

namespace {

namespace collection = practice_collection;

// Tells the user that the result of this request is still unconfirmed, and that the original must
// be recovered before its id is used with changed content.
const QString reusedRequestMessage =
    QStringLiteral("这个请求的结果尚未确认，请先恢复原请求，不要修改后重用请求号");

// A failure without a status code, such as a lost connection, is not definitive: the service may
// have carried out the write, so its record has to stay in the journal.
bool isDefinitiveCalendarFailure(const UserApiException& failure) {
    return failure.statusCode() && isDefinitiveCalendarRefusal(*failure.statusCode());
}

// Puts the record unless another one is journalled under its id; an identical record goes on as a repetition.
// The job shares the record with the caller, which sends it next: a record holding a file's text is not copied.
// The journal given is held until the batch is back: the batch's copy, let go on the database worker, is
// never the last owner of the documents.
QCoro::Task<> journalRecord(PendingOperationStore journal, std::shared_ptr<const Json> record) {
    const QString requestId = practice_json::requiredText(*record, "requestId");
    // The lookup and the put share one transaction, so two calls with the same id cannot both find
    // it free and then overwrite each other.
    auto journalling = journal.documents()->transaction([journal, record, requestId](AccountDocumentTransaction& tx) {
        const std::optional<Json> stored = journal.getIn(tx, requestId);
        // Records are compared as compact JSON text. If r1 is journalled with the name "A", a
        // retry of r1 with "A" passes, while r1 with "B" throws here, before the put, and the
        // first record stays as it was.
        if (stored && compactJson(*stored) != compactJson(*record)) {
            throw UserApiException(reusedRequestMessage);
        }
        journal.putIn(tx, requestId, *record);
    });
    co_await std::move(journalling);
}

// The writes whose answer the cache keeps; the others' answers are not handed to the acknowledgement.
bool storesPracticeAnswer(const QString& path) {
    // Keep this list in step with the branches of acknowledgeRequest. A path handled there but not
    // listed here never reaches its branch, and a path listed only here has its record removed
    // without its answer being stored.
    return path == practiceCalendarPath || isCalendarPlanCancelPath(path) || path == practiceCalendarPlansPath ||
           isPlanAnswerPath(path);
}

}  // namespace

// When sending throws, the record stays in the journal whatever the cause, a refusal included. The
// caller then chooses between resumeRequest and discardRequest; only the calendar writes drop
// refused records by themselves.
QCoro::Task<Json> PracticeRepositoryImpl::durableRequest(QString method, QString path, QString requestId,
                                                         std::optional<Json> body, std::optional<qint64> version) {
    // Keeps the repository alive across the suspensions below, even if its last outside owner lets
    // go meanwhile.
    const auto self = shared_from_this();
    const auto record =
        std::make_shared<const Json>(practicePendingRecord(method, path, requestId, std::move(body), version));
    auto journalling = journalRecord(journal_, record);
    co_await std::move(journalling);
    // A stop here leaves a record that has not been sent, and a stop at "afterAnswer" leaves one
    // the service has already answered. The journal looks the same in both cases, so recovery
    // resends the record under its id.
    self->crashPoint("afterJournal");
    auto sending = sendPracticeRecord(self->api_, *record);
    Json data = co_await std::move(sending);
    self->crashPoint("afterAnswer");
    // The answer is copied for the acknowledgement because the caller gets it too; for paths that
    // store nothing, a null Json avoids that copy.
    auto acknowledging = self->acknowledgeRequest(path, requestId, storesPracticeAnswer(path) ? data : Json());
    co_await std::move(acknowledging);
    co_return data;
}

// An exception thrown by the hook leaves through the calling coroutine, which skips its remaining
// steps, so the journal record is still there afterwards.
void PracticeRepositoryImpl::crashPoint(const char* point) const {
    if (options_.crashHook) {
        options_.crashHook(point);
    }
}

// The record is taken by value so that it outlives the suspensions. If sending throws, the journal
// is untouched and the same record can be resumed again.
QCoro::Task<> PracticeRepositoryImpl::resumeRequest(Json record) {
    const auto self = shared_from_this();
    auto sending = sendPracticeRecord(api_, record);
    Json data = co_await std::move(sending);
    // The answer is handed over for any path; acknowledgeRequest ignores it where nothing is to be
    // stored.
    auto acknowledging = self->acknowledgeRequest(practice_json::textForm(record, "path").value_or(QString()),
                                                  practice_json::requiredText(record, "requestId"), std::move(data));
    co_await std::move(acknowledging);
}

QCoro::Task<> PracticeRepositoryImpl::acknowledgeRequest(QString path, QString requestId, Json data) {
    if (!storesPracticeAnswer(path)) {
        // Done only once the record is gone: a removal that fails keeps the record, which is resent
        // under its id and answered as the same request.
        auto ending = journal_.remove(std::move(requestId));
        co_await std::move(ending);
        co_return;
    }
    data = objectJson(data);
    // Held until the batch is back, so that the batch's copy of the journal is not the documents' last owner.
    const auto self = shared_from_this();
    // The answer and the end of the record land together: a record never goes without its answer stored.
    auto applying = documents_->transaction([journal = journal_, path, requestId,
                                             data = std::move(data)](AccountDocumentTransaction& tx) {
        if (path == practiceCalendarPath) {
            tx.put(collection::calendar, collection::currentCalendar, data);
            const std::optional<Json> draft = tx.get(collection::calendarEdit, collection::calendarDraft);
            // Only the draft of this very request is finished. When saveCalendar has stored a
            // draft for r2 and then recovers an older r1, the acknowledgement of r1 finds r2 in
            // the draft and leaves it alone.
            if (draft && practice_json::textForm(*draft, "requestId") == requestId) {
                tx.remove(collection::calendarEdit, collection::calendarDraft);
            }
        } else if (isCalendarPlanCancelPath(path)) {
            tx.put(collection::calendar, collection::currentCalendar, data);
            // The answer to a cancellation carries the calendar with its plans, so the plan
            // collection is rebuilt from it as a whole. Plans are keyed by planId, and a repeated
            // id keeps its last occurrence.
            std::map<QString, Json> plans;
            for (const Json& plan : practice_json::objectsUnder(data, "plans")) {
                plans.insert_or_assign(practice_json::requiredText(plan, "planId"), plan);
            }
            tx.replace(collection::calendarPlans, plans);
        } else if (path == practiceCalendarPlansPath) {
            // Creating a plan answers with that single plan, so one document is put and the other
            // plans stay.
            tx.put(collection::calendarPlans, practice_json::requiredText(data, "planId"), data);
        } else if (isPlanAnswerPath(path)) {
            practice_cache::savePlan(tx, data);
        }
        journal.removeIn(tx, requestId);
    });
    co_await std::move(applying);
}

QCoro::Task<> PracticeRepositoryImpl::recoverCalendarWrites() {
    const auto self = shared_from_this();
    // The turn is a local of this coroutine and lasts until its end, so no calendar write can run
    // between two resent records.
    OperationChain::Turn turn = calendarWrites_.join();
    auto ready = turn.ready();
    co_await ready;
    auto recovering = self->recoverCalendarWritesUnlocked(std::nullopt);
    co_await std::move(recovering);
}

QCoro::Task<> PracticeRepositoryImpl::recoverCalendarWritesUnlocked(std::optional<QString> exceptRequest) {
    const auto self = shared_from_this();
    // The journal lists its records in the order they were first written: the oldest write is resent first.
    auto listing = journal_.list();
    const std::vector<Json> records = co_await std::move(listing);
    for (const Json& record : records) {
        // The journal holds other durable requests too. They are skipped and stay journalled, as
        // is a record without a path, which counts as an empty one.
        if (!isCalendarWritePath(practice_json::textForm(record, "path").value_or(QString()))) {
            continue;
        }
        const QString requestId = practice_json::requiredText(record, "requestId");
        // An empty exceptRequest equals no id, so a plain recovery skips none of the calendar
        // records.
        if (requestId == exceptRequest) {
            continue;
        }
        bool refused = false;
        try {
            auto resuming = self->resumeRequest(record);
            co_await std::move(resuming);
        } catch (const UserApiException& failure) {
            // An unclear outcome ends the whole recovery, since later writes must not overtake
            // this one. With r1, r2 and r3 journalled, a definitive refusal of r1 drops it and
            // goes on; a lost connection on r2 throws, so r2 and r3 both stay and r3 is not sent.
            if (!isDefinitiveCalendarFailure(failure)) {
                throw;
            }
            refused = true;
        }
        // C++ does not allow co_await inside a catch handler, so the handler only sets the flag
        // and the removal is awaited here.
        if (refused) {
            auto dropping = self->journal_.remove(requestId);
            co_await std::move(dropping);
        }
    }
}

QCoro::Task<Json> PracticeRepositoryImpl::calendarWrite(QString method, QString path, QString requestId, Json body,
                                                        std::optional<qint64> version) {
    const auto self = shared_from_this();
    // The turn is held until the write has returned or thrown, which includes the recovery of
    // older writes inside it.
    OperationChain::Turn turn = calendarWrites_.join();
    auto ready = turn.ready();
    co_await ready;
    auto writing = self->calendarWriteUnlocked(std::move(method), std::move(path), std::move(requestId),
                                               std::move(body), version);
    co_return co_await std::move(writing);
}

// Runs in a fixed order: recover older writes, journal this one, send it, acknowledge it. The
// caller must hold a turn on calendarWrites_, or another write could slip in between these steps.
QCoro::Task<Json> PracticeRepositoryImpl::calendarWriteUnlocked(QString method, QString path, QString requestId,
                                                                Json body, std::optional<qint64> version) {
    const auto self = shared_from_this();
    // The older writes go first; when one of them cannot be recovered this one fails before it is journalled
    // or sent, and its caller retries it under the same id.
    auto recovering = self->recoverCalendarWritesUnlocked(requestId);
    co_await std::move(recovering);
    const auto record =
        std::make_shared<const Json>(practicePendingRecord(method, path, requestId, std::move(body), version));
    // Journalling stays outside the try block. If the id is already taken by different content,
    // the exception goes straight to the caller and the earlier record is not removed.
    auto journalling = journalRecord(self->journal_, record);
    co_await std::move(journalling);
    self->crashPoint("afterJournal");
    bool refused = false;
    std::exception_ptr failure;
    try {
        auto sending = sendPracticeRecord(self->api_, *record);
        Json data = co_await std::move(sending);
        self->crashPoint("afterAnswer");
        auto acknowledging = self->acknowledgeRequest(path, requestId, data);
        co_await std::move(acknowledging);
        co_return data;
    } catch (const UserApiException& refusal) {
        // Only a UserApiException is sorted here. Any other exception passes through unchanged and
        // leaves the record for a later recovery.
        refused = isDefinitiveCalendarFailure(refusal);
        failure = std::current_exception();
    }
    // A definitive refusal would come back on each resend and hold a place in the journal, so its
    // record goes. After an unclear failure the record stays, and the next calendar write or
    // recovery resends it.
    if (refused) {
        auto dropping = self->journal_.remove(requestId);
        co_await std::move(dropping);
    }
    // Reached only through the catch block, because success has already returned, so failure is
    // set. The caller sees the original exception whether or not the record was dropped.
    std::rethrow_exception(failure);
}

QCoro::Task<> PracticeRepositoryImpl::saveCalendar(qint64 version, Json definition, QString requestId) {
    const auto self = shared_from_this();
    // The save takes its turn on the chain when it is called, so calendar writes run in the order they were asked for.
    OperationChain::Turn turn = calendarWrites_.join();
    auto ready = turn.ready();
    co_await ready;
    // The draft is stored before the request is journalled or sent, so the user's edit survives
    // even a failed recovery of older writes. It carries the request id, by which
    // acknowledgeRequest recognises and removes it; a refused save drops the journal record but
    // keeps the draft.
    auto drafting = self->documents_->put(
        collection::calendarEdit, collection::calendarDraft,
        Json{{"definition", definition}, {"version", version}, {"requestId", json::toStd(requestId)}});
    co_await std::move(drafting);
    auto writing = self->calendarWriteUnlocked(QStringLiteral("PUT"), practiceCalendarPath, requestId,
                                               Json{{"requestId", json::toStd(requestId)}, {"definition", definition}},
                                               version);
    const Json answer = co_await std::move(writing);
    // The turn is still held here, so no later calendar write can store its answer before this
    // put.
    auto storing = self->documents_->put(collection::calendar, collection::currentCalendar, objectJson(answer));
    co_await std::move(storing);
}

QCoro::Task<> PracticeRepositoryImpl::addCalendarPlan(QString name, std::optional<QString> configurationVersionId,
                                                      QString requestId, Json itemOrder) {
    Json body = Json::object();
    body["requestId"] = json::toStd(requestId);
    body["name"] = json::toStd(name);
    // Without a version id the key is left out of the body altogether, not sent as null.
    if (configurationVersionId) {
        body["configurationVersionId"] = json::toStd(*configurationVersionId);
    }
    body["itemOrder"] = std::move(itemOrder);
    // A new plan has no earlier version to match, so none is given.
    auto writing = calendarWrite(QStringLiteral("POST"), practiceCalendarPlansPath, requestId, std::move(body),
                                 std::nullopt);
    co_await std::move(writing);
}

QCoro::Task<> PracticeRepositoryImpl::cancelCalendarPlan(PracticePlan plan, QString requestId) {
    const auto self = shared_from_this();
    // The id goes through apiPathSegment so that it stays a single path segment; plan 42 gives the
    // plans path followed by "/42/cancel".
    const QString path = practiceCalendarPlansPath + QLatin1Char('/') + apiPathSegment(plan.id()) +
                         QStringLiteral("/cancel");
    auto writing = calendarWrite(QStringLiteral("POST"), path, requestId, Json{{"requestId", json::toStd(requestId)}},
                                 plan.version());
    const Json answer = co_await std::move(writing);
    auto storing = self->documents_->put(collection::calendar, collection::currentCalendar, objectJson(answer));
    co_await std::move(storing);
}

// ---- plan writes

QCoro::Task<> PracticeRepositoryImpl::ensureCanStart() {
    // Asks for a refreshed status, because a cached one could miss a plan started or finished
    // elsewhere.
    auto reading = executionStatus(true);
    const PracticeExecutionStatus status = co_await std::move(reading);
    if (!status.activePlanIds.isEmpty()) {
        Json activePlanIds = Json::array();
        for (const QString& id : status.activePlanIds) {
            activePlanIds.push_back(json::toStd(id));
        }
        // Raised locally, without a refusal from the service, but with a status and an error code,
        // so callers can tell it apart by errorCode. The data lists the active plans; activePlanId
        // is null when the status names no single one.
        throw UserApiException(
            QStringLiteral("请完成或取消执行中的计划后再开始另一项计划"),
            {.errorCode = QStringLiteral("PRACTICE_ACTIVE_PLAN_EXISTS"),
             .statusCode = 409,
             .data = Json{{"activePlanId", status.activePlanId ? Json(json::toStd(*status.activePlanId)) : Json()},
                          {"activePlanIds", activePlanIds}}});
    }
}

QCoro::Task<Json> PracticeRepositoryImpl::sendPlanWrite(QString method, QString path, PracticePlan plan,
                                                        std::optional<Json> body) {
    const auto self = shared_from_this();
    // If-Match ties the write to the version the caller saw: a plan at version 7 sends "7". When
    // the request throws, the saving below is skipped and the cached plan stays.
    auto sending = api_.request(method, path,
                                {.body = std::move(body),
                                 .headers = HttpHeaders{{QStringLiteral("If-Match"), QString::number(plan.version())}}});
    const Json answer = co_await std::move(sending);
    const Json data = objectJson(answer);
    auto saving = self->savePlan(data);
    co_await std::move(saving);
    co_return data;
}

QCoro::Task<PracticePlan> PracticeRepositoryImpl::activate(PracticePlan plan) {
    const auto self = shared_from_this();
    // The check comes first, so an active plan ends the call before the activation is sent.
    auto checking = ensureCanStart();
    co_await std::move(checking);
    auto writing = self->sendPlanWrite(QStringLiteral("POST"),
                                       QStringLiteral("/practice/plans/") + apiPathSegment(plan.id()) +
                                           QStringLiteral("/activate"),
                                       plan, std::nullopt);
    co_return PracticePlan(co_await std::move(writing));
}

QCoro::Task<PracticePlan> PracticeRepositoryImpl::cancel(PracticePlan plan) {
    // No shared pointer is needed here: nothing of this object is touched after the suspension,
    // and sendPlanWrite holds its own.
    auto writing = sendPlanWrite(QStringLiteral("POST"),
                                 QStringLiteral("/practice/plans/") + apiPathSegment(plan.id()) + QStringLiteral("/cancel"),
                                 plan, std::nullopt);
    co_return PracticePlan(co_await std::move(writing));
}

QCoro::Task<PracticePlan> PracticeRepositoryImpl::updateContinuation(PracticePlan plan, bool autoContinue) {
    auto writing = sendPlanWrite(QStringLiteral("PUT"),
                                 QStringLiteral("/practice/plans/") + apiPathSegment(plan.id()) +
                                     QStringLiteral("/continuation"),
                                 plan, Json{{"autoContinue", autoContinue}});
    co_return PracticePlan(co_await std::move(writing));
}

// Checks the status, then the slots, and sends the name with the slots only if their times
// changed. Each check throws before the request, so a refused edit changes neither the service nor
// the cache.
QCoro::Task<PracticePlan> PracticeRepositoryImpl::updateTimes(PracticePlan plan, QString name,
                                                              std::vector<PracticePlanSlot> typedSlots) {
    const QString status = plan.status();
    if (status != QLatin1String("DRAFT") && status != QLatin1String("ACTIVE")) {
        throw UserApiException(QStringLiteral("已结束的计划不能继续修改"));
    }
    // A plan whose times come only from scheduledAt may be renamed with its times unchanged.
    const bool unchanged = practicePlanSlotsUnchanged(plan, typedSlots);
    std::vector<Json> slots;
    for (const PracticePlanSlot& slot : typedSlots) {
        slots.push_back(slot.toJson());
    }
    if (status == QLatin1String("ACTIVE") && !unchanged) {
        QSet<QString> existing;
        for (const Json& slot : plan.slots()) {
            existing.insert(practice_json::textForm(slot, "slotId").value_or(QString()));
        }
        // Both the count and the ids must match. For a plan with slots a and b, new times for a
        // and b pass; a, b and c fail on the count, and a with c fails on the id. A slot without a
        // slotId fails too, as it would be new.
        bool known = slots.size() == plan.slots().size();
        for (const Json& slot : slots) {
            const std::optional<QString> slotId = practice_json::textForm(slot, "slotId");
            known = known && slotId && existing.contains(*slotId);
        }
        if (!known) {
            throw UserApiException(QStringLiteral("开始后的计划只能修改名称和已有时间点"));
        }
    }
    Json body{{"name", json::toStd(name)}};
    // For unchanged times the body is just the name, and the time rules below are not applied, so
    // a rename cannot fail on old times.
    if (!unchanged) {
        std::vector<qint64> times;
        for (const Json& slot : slots) {
            times.push_back(practice_json::requiredInteger(slot, "scheduledAt"));
        }
        // A plan that names no schedule mode is checked by the rules for ONCE.
        const QString mode =
            practice_json::optionalText(plan.json(), "scheduleMode").value_or(QStringLiteral("ONCE"));
        // The rule answers with the text of its refusal, shown to the user as it is, or with
        // nothing when the times are acceptable.
        if (const std::optional<QString> refusal = PracticeScheduleRules::validateTimes(times, mode)) {
            throw UserApiException(*refusal);
        }
        Json sent = Json::array();
        for (const Json& slot : slots) {
            // Plans outside a seed cycle send their slots whole. For a seed cycle each slot is cut
            // down to its slotId and scheduledAt, so its other fields are not sent back.
            if (!plan.isSeedCycle()) {
                sent.push_back(slot);
                continue;
            }
            Json kept = Json::object();
            // A slot that has no id yet is sent without the key.
            if (const Json* slotId = practice_json::present(slot, "slotId")) {
                kept["slotId"] = *slotId;
            }
            kept["scheduledAt"] = practice_json::requiredInteger(slot, "scheduledAt");
            sent.push_back(std::move(kept));
        }
        body["slots"] = std::move(sent);
    }
    auto writing = sendPlanWrite(QStringLiteral("PUT"), QStringLiteral("/practice/plans/") + apiPathSegment(plan.id()),
                                 plan, std::move(body));
    co_return PracticePlan(co_await std::move(writing));
}

// ---- entry writes of the detail page

QCoro::Task<> PracticeRepositoryImpl::voidEntry(QString entryId, qint64 version, QString reason) {
    // Not journalled: if the answer is lost, no record is left to resume, and the caller has to
    // read the entry again to learn the outcome.
    auto sending = api_.post(QStringLiteral("/practice/entries/") + apiPathSegment(entryId) + QStringLiteral("/void"),
                             Json{{"reason", json::toStd(reason)}},
                             HttpHeaders{{QStringLiteral("If-Match"), QString::number(version)}});
    co_await std::move(sending);
}

QCoro::Task<> PracticeRepositoryImpl::restoreEntry(QString entryId, qint64 version) {
    // Sends no body; the path and the version in If-Match say everything.
    auto sending =
        api_.post(QStringLiteral("/practice/entries/") + apiPathSegment(entryId) + QStringLiteral("/restore"),
                  std::nullopt, HttpHeaders{{QStringLiteral("If-Match"), QString::number(version)}});
    co_await std::move(sending);
}

QCoro::Task<> PracticeRepositoryImpl::updateEntry(QString entryId, qint64 version, Json body) {
    auto sending = api_.put(QStringLiteral("/practice/entries/") + apiPathSegment(entryId), std::move(body),
                            HttpHeaders{{QStringLiteral("If-Match"), QString::number(version)}});
    co_await std::move(sending);
}

QCoro::Task<std::vector<Json>> PracticeRepositoryImpl::entryRevisions(QString entryId) {
    // Read from the service on each call and not stored, so it fails when the service cannot be
    // reached.
    auto reading = api_.get(QStringLiteral("/practice/entries/") + apiPathSegment(entryId) +
                            QStringLiteral("/revisions"));
    const Json data = co_await std::move(reading);
    co_return objectList(data);
}

}  // namespace verdane

namespace verdane {

QCoro::Task<bool> PracticeRepositoryImpl::discardRequest(Json record) {
    // The id is read first because the record is moved away in the next statement.
    const QString requestId = practice_json::requiredText(record, "requestId");
    // The record goes along with its id so that the journal can compare it with the stored one;
    // the caller gets the journal's answer as the result.
    auto deleting = journal_.removeIfUnchanged(requestId, std::move(record));
    co_return co_await std::move(deleting);
}

QCoro::Task<std::optional<Json>> PracticeRepositoryImpl::pendingRequest(QString requestId) {
    // Looks only in the journal and sends nothing.
    auto reading = journal_.get(std::move(requestId));
    co_return co_await std::move(reading);
}

QCoro::Task<> PracticeRepositoryImpl::updateConfiguration(QString configurationId, qint64 version, Json document) {
    // Sent directly with the version in If-Match. The answer is not kept, so cached configurations
    // do not change here.
    auto sending = api_.put(QStringLiteral("/practice/configurations/") + apiPathSegment(configurationId),
                            std::move(document), HttpHeaders{{QStringLiteral("If-Match"), QString::number(version)}});
    co_await std::move(sending);
}

}  // namespace verdane
