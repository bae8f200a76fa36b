/*
 * Declares the coroutines that tie an HTTP client, the account's document store and a request
 * journal kept in that store together. A durable write goes into the journal first, then over the
 * network, and its record ends once the answer has been dealt with. Calendar writes also wait for
 * a turn on one chain and resend older journalled calendar writes before their own. Plan writes
 * skip the journal: they send the plan's version in If-Match and save the plan that comes back.
 */
#pragma once
// The practice repository over the service's "/practice" endpoints and the
// account's practice documents. Reads answer with complete, consistent
// downloads only: nothing is cached until a whole snapshot arrived.
#include "core/auth/single_flight.h"
#include "core/network/api/pending_operation_store.h"
#include "core/network/api/user_api.h"
#include "core/storage/operation_chain.h"
#include "features/practice/domain/practice_repository.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace verdane {

// Both classes are held here only through std::shared_ptr, so declarations are enough for this
// header; code that calls into them has to include their definitions.
class AccountDocumentStore;
class OfflineRecordQueue;

// What one entries refresh stored, listed once for the caller that takes it.
struct PracticeEntriesListing {
    // No value means there is no listing here, which differs from an empty vector, a listing of
    // zero entries. Holders of the shared pointer see the same optional, so moving it out or
    // resetting it affects them all.
    std::optional<std::vector<Json>> entries;
};

// An instance must be owned by a std::shared_ptr before its writes are called: they use
// shared_from_this to stay alive while suspended, and that throws std::bad_weak_ptr on an unowned
// object.
class PracticeRepositoryImpl : public PracticeRepository,
                               public std::enable_shared_from_this<PracticeRepositoryImpl> {
public:
    // Options{} is valid: it gives a limit of 20 seconds and an empty hook, which crashPoint
    // checks for before calling.
    struct Options {
        // The bound of one complete paged download.
        std::chrono::milliseconds completeReadLimit = std::chrono::seconds(20);
        // Called at "afterJournal" and "afterAnswer" of a durable request; the kill test stops there.
        std::function<void(const char* point)> crashHook = {};
    };

    PracticeRepositoryImpl(UserApi api, std::shared_ptr<AccountDocumentStore> documents,
                           std::shared_ptr<OfflineRecordQueue> offlineQueue, Options options);

    // The reference points at the member, so it is valid only as long as the repository; copy the
    // pointer to keep the store longer.
    const std::shared_ptr<AccountDocumentStore>& documents() const { return documents_; }

    QString userId() const override;

    QCoro::Task<std::vector<PracticePlan>> plans(bool refresh = true) override;
    QCoro::Task<PracticePlan> plan(QString planId) override;
    QCoro::Task<std::vector<PracticeOccurrence>> schedule(QString planId, qint64 startAt, qint64 endAt,
                                                          bool refresh = true) override;
    QCoro::Task<PracticeExecutionStatus> executionStatus(bool refresh = true) override;
    QCoro::Task<std::vector<Json>> entries(bool refresh = true) override;
    QCoro::Task<Json> entry(QString entryId, bool refresh = true) override;
    QCoro::Task<std::optional<PracticeOccurrence>> entryOccurrence(Json entry) override;
    QCoro::Task<std::optional<PracticeCalendar>> calendar(std::optional<qint64> startAt = std::nullopt,
                                                          std::optional<qint64> endAt = std::nullopt,
                                                          bool refresh = true) override;
    QCoro::Task<> calendarHistory(qint64 from, qint64 to) override;
    QCoro::Task<Json> missedCalendarPage(int page) override;
    QCoro::Task<std::vector<PracticeConfiguration>> configurations(bool refresh = true) override;
    QCoro::Task<PracticeConfigurationVersion> configurationVersion(QString configurationId,
                                           std::optional<QString> versionId = std::nullopt) override;
    QCoro::Task<Json> learning(std::optional<QString> itemVersionId,
                               std::optional<qint64> seedId = std::nullopt) override;
    QCoro::Task<PracticeHistoryDocuments> historyDocuments() override;
    QCoro::Task<> putHistoryCoverage(Json coverage) override;
    QCoro::Task<std::vector<Json>> pendingRequests() override;
    QCoro::Task<std::optional<Json>> calendarDraft() override;
    QCoro::Task<> discardCalendarDraft(QString requestId) override;

    // The request id names one exact request. Repeating the call with the same content is a retry,
    // while other content under a journalled id throws before anything is sent.
    QCoro::Task<Json> durableRequest(QString method, QString path, QString requestId,
                                     std::optional<Json> body = std::nullopt,
                                     std::optional<qint64> version = std::nullopt) override;
    // Takes the journalled record itself, not its id, and sends it without writing it to the
    // journal again.
    QCoro::Task<> resumeRequest(Json record) override;
    QCoro::Task<bool> discardRequest(Json record) override;
    QCoro::Task<std::optional<Json>> pendingRequest(QString requestId) override;
    QCoro::Task<> updateConfiguration(QString configurationId, qint64 version, Json document) override;
    // The definition is kept as a draft under the request id before the write starts, so a failed
    // save leaves the draft in the store.
    QCoro::Task<> saveCalendar(qint64 version, Json definition, QString requestId) override;
    QCoro::Task<> addCalendarPlan(QString name, std::optional<QString> configurationVersionId, QString requestId,
                                  Json itemOrder) override;
    QCoro::Task<> cancelCalendarPlan(PracticePlan plan, QString requestId) override;

    QCoro::Task<std::vector<Json>> previewCalendar(Json definition, qint64 startAt, qint64 endAt) override;
    QCoro::Task<PracticeConfigurationAnswer> importConfigurationJson(Json configuration, QString idempotencyKey) override;
    QCoro::Task<PracticeConfigurationAnswer> importConfigurationUrl(QString url, QString idempotencyKey) override;
    QCoro::Task<> deleteConfiguration(QString configurationId, qint64 version) override;
    QCoro::Task<> archiveConfiguration(QString configurationId, qint64 version, bool archived) override;

    // Returns normally when no plan is active and throws a UserApiException otherwise.
    QCoro::Task<> ensureCanStart() override;
    QCoro::Task<PracticePlan> activate(PracticePlan plan) override;
    QCoro::Task<PracticePlan> cancel(PracticePlan plan) override;
    // Only DRAFT and ACTIVE plans are accepted, and an ACTIVE plan may only move the slots it
    // already has.
    QCoro::Task<PracticePlan> updateTimes(PracticePlan plan, QString name,
                                          std::vector<PracticePlanSlot> slots) override;
    QCoro::Task<PracticePlan> updateContinuation(PracticePlan plan, bool autoContinue) override;

    // The entry writes go straight to the service and store nothing in the documents, so cached
    // entries stay as they were until read again.
    QCoro::Task<> voidEntry(QString entryId, qint64 version, QString reason) override;
    QCoro::Task<> restoreEntry(QString entryId, qint64 version) override;
    QCoro::Task<> updateEntry(QString entryId, qint64 version, Json body) override;
    QCoro::Task<std::vector<Json>> entryRevisions(QString entryId) override;

private:
    QCoro::Task<std::vector<PracticePlan>> refreshPlans();
    QCoro::Task<std::shared_ptr<PracticeEntriesListing>> refreshEntries();
    QCoro::Task<PracticeExecutionStatus> refreshExecutionStatus();
    QCoro::Task<std::optional<PracticeCalendar>> refreshCalendar(std::optional<qint64> startAt,
                                                                 std::optional<qint64> endAt);
    QCoro::Task<std::vector<Json>> allPages(QString path, QueryParameters query);
    QCoro::Task<> savePlan(Json plan);
    QCoro::Task<Json> sendPlanWrite(QString method, QString path, PracticePlan plan, std::optional<Json> body);

    // Const and synchronous: the hook runs inside the calling coroutine, between two of its steps.
    void crashPoint(const char* point) const;
    // The last step of a durable write: stores the answer where the path calls for it and ends the
    // journal record.
    QCoro::Task<> acknowledgeRequest(QString path, QString requestId, Json data);
    QCoro::Task<> recoverCalendarWrites();
    // "Unlocked" means that the caller already holds a turn on calendarWrites_. Joining the chain
    // again from inside a turn would wait for that same turn to end.
    QCoro::Task<> recoverCalendarWritesUnlocked(std::optional<QString> exceptRequest);
    QCoro::Task<Json> calendarWrite(QString method, QString path, QString requestId, Json body,
                                    std::optional<qint64> version);
    // Needs a held turn as well; saveCalendar calls it directly because it stores its draft within
    // the same turn.
    QCoro::Task<Json> calendarWriteUnlocked(QString method, QString path, QString requestId, Json body,
                                            std::optional<qint64> version);

    UserApi api_;
    std::shared_ptr<AccountDocumentStore> documents_;
    // The journal of durable requests, on the documents above.
    PendingOperationStore journal_;
    std::shared_ptr<OfflineRecordQueue> offlineQueue_;
    Options options_;
    // _inFlightReads: one joined run per read key.
    SingleFlight<std::vector<PracticePlan>> plansRead_;
    // Joined callers get one shared listing, so a long list of entries is not copied for each of
    // them.
    SingleFlight<std::shared_ptr<PracticeEntriesListing>> entriesRead_;
    SingleFlight<PracticeExecutionStatus> executionRead_;
    // std::map keeps its nodes in place, so adding another key does not move a SingleFlight whose
    // run is still going.
    std::map<QString, SingleFlight<std::optional<PracticeCalendar>>> calendarReads_;
    // _calendarWrites: calendar writes and recoveries run one after another.
    OperationChain calendarWrites_;
};

}  // namespace verdane
