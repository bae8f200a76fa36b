#pragma once
// The one way of the practice pages to the service's "/practice" endpoints and
// to the practice documents of the signed-in account. Every read has two
// modes: with `refresh` it asks the service and rewrites the local copy,
// without it it answers from the local copy alone. Writes are plan writes
// (versioned, sent once) or durable requests (journalled under a request id
// before they are sent, resent unchanged until the service confirms them).
// Failures of the service reach the caller as UserApiException.
#include "core/json/json.h"
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_plan_slot.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// The value of a read whose result is only the cache it refreshed.
struct PracticeRefreshed {};

// Everything the history is built from, read in one transaction.
struct PracticeHistoryDocuments {
    std::optional<Json> coverage;  // {syncedAt, completeThrough}
    std::vector<PracticePlan> plans;  // practice_plans, then practice_calendar_plans
    std::vector<PracticeOccurrence> occurrences;  // practice_occurrences, then practice_calendar_occurrences
    std::vector<Json> entries;  // downloaded and queued entries, newest first
};

class PracticeRepository {
public:
    virtual ~PracticeRepository() = default;

    // The user the repository reads and writes for.
    virtual QString userId() const = 0;

    // ---- reads
    virtual QCoro::Task<std::vector<PracticePlan>> plans(bool refresh = true) = 0;
    // Always from the service.
    virtual QCoro::Task<PracticePlan> plan(QString planId) = 0;
    // The plan's occurrences with startAt <= scheduledAt < endAt, by scheduledAt.
    virtual QCoro::Task<std::vector<PracticeOccurrence>> schedule(QString planId, qint64 startAt, qint64 endAt,
                                                                  bool refresh = true) = 0;
    virtual QCoro::Task<PracticeExecutionStatus> executionStatus(bool refresh = true) = 0;
    // Downloaded entries with the queued ones laid over them (localPending), newest first.
    virtual QCoro::Task<std::vector<Json>> entries(bool refresh = true) = 0;
    virtual QCoro::Task<Json> entry(QString entryId, bool refresh = true) = 0;
    // The occurrence the entry records, or none.
    virtual QCoro::Task<std::optional<PracticeOccurrence>> entryOccurrence(Json entry) = 0;
    // None without a stored calendar (read without refresh); {available: false} when the service has none.
    virtual QCoro::Task<std::optional<PracticeCalendar>> calendar(std::optional<qint64> startAt = std::nullopt,
                                                                  std::optional<qint64> endAt = std::nullopt,
                                                                  bool refresh = true) = 0;
    virtual QCoro::Task<> calendarHistory(qint64 from, qint64 to) = 0;
    virtual QCoro::Task<Json> missedCalendarPage(int page) = 0;
    virtual QCoro::Task<std::vector<PracticeConfiguration>> configurations(bool refresh = true) = 0;
    virtual QCoro::Task<PracticeConfigurationVersion> configurationVersion(
        QString configurationId, std::optional<QString> versionId = std::nullopt) = 0;
    virtual QCoro::Task<Json> learning(std::optional<QString> itemVersionId,
                                       std::optional<qint64> seedId = std::nullopt) = 0;
    // The practice history's documents, all read in one transaction.
    virtual QCoro::Task<PracticeHistoryDocuments> historyDocuments() = 0;
    virtual QCoro::Task<> putHistoryCoverage(Json coverage) = 0;
    // The unconfirmed durable requests, oldest first.
    virtual QCoro::Task<std::vector<Json>> pendingRequests() = 0;
    // The unconfirmed calendar definition {definition, version, requestId}, or none.
    virtual QCoro::Task<std::optional<Json>> calendarDraft() = 0;
    // Deletes the calendar draft when it was saved under `requestId`.
    virtual QCoro::Task<> discardCalendarDraft(QString requestId) = 0;

    // ---- durable requests
    // Journals {method, path, body, headers, requestId} and sends it; the envelope's data
    // (null for a configuration file import: its answer, the whole imported version, is not read).
    virtual QCoro::Task<Json> durableRequest(QString method, QString path, QString requestId,
                                             std::optional<Json> body = std::nullopt,
                                             std::optional<qint64> version = std::nullopt) = 0;
    // Resends a journalled record exactly as it was first sent.
    virtual QCoro::Task<> resumeRequest(Json record) = 0;
    // Deletes the journalled record of its request id while it is still `record`; true when it was deleted.
    virtual QCoro::Task<bool> discardRequest(Json record) = 0;
    // The journalled record of a request id, or none.
    virtual QCoro::Task<std::optional<Json>> pendingRequest(QString requestId) = 0;
    virtual QCoro::Task<> saveCalendar(qint64 version, Json definition, QString requestId) = 0;
    virtual QCoro::Task<> addCalendarPlan(QString name, std::optional<QString> configurationVersionId,
                                          QString requestId, Json itemOrder) = 0;
    virtual QCoro::Task<> cancelCalendarPlan(PracticePlan plan, QString requestId) = 0;

    // ---- plain requests of the calendar pages and the hub (not journalled)
    // The slots `definition` would give with startAt <= scheduledAt < endAt; nothing is stored.
    virtual QCoro::Task<std::vector<Json>> previewCalendar(Json definition, qint64 startAt, qint64 endAt) = 0;
    // POST "/practice/configurations/import-json" with the configuration object,
    // or ".../import-url" with {url}, under `idempotencyKey`; the answer's data object.
    virtual QCoro::Task<PracticeConfigurationAnswer> importConfigurationJson(Json configuration,
                                                                            QString idempotencyKey) = 0;
    virtual QCoro::Task<PracticeConfigurationAnswer> importConfigurationUrl(QString url, QString idempotencyKey) = 0;
    // DELETE, or PUT ".../archive?archived=", with "If-Match" the configuration's version.
    virtual QCoro::Task<> deleteConfiguration(QString configurationId, qint64 version) = 0;
    virtual QCoro::Task<> archiveConfiguration(QString configurationId, qint64 version, bool archived) = 0;
    // PUT the document as the configuration's new version, with "If-Match" its version.
    virtual QCoro::Task<> updateConfiguration(QString configurationId, qint64 version, Json document) = 0;

    // ---- plan writes (If-Match, sent once)
    virtual QCoro::Task<> ensureCanStart() = 0;
    virtual QCoro::Task<PracticePlan> activate(PracticePlan plan) = 0;
    virtual QCoro::Task<PracticePlan> cancel(PracticePlan plan) = 0;
    virtual QCoro::Task<PracticePlan> updateTimes(PracticePlan plan, QString name,
                                                  std::vector<PracticePlanSlot> slots) = 0;
    virtual QCoro::Task<PracticePlan> updateContinuation(PracticePlan plan, bool autoContinue) = 0;

    // ---- entry writes of the detail page (If-Match = the entry's version; the answers are not read)
    virtual QCoro::Task<> voidEntry(QString entryId, qint64 version, QString reason) = 0;
    virtual QCoro::Task<> restoreEntry(QString entryId, qint64 version) = 0;
    // PUT "/practice/entries/<id>" with `body` ({note} or {note, occurrenceId}).
    virtual QCoro::Task<> updateEntry(QString entryId, qint64 version, Json body) = 0;
    virtual QCoro::Task<std::vector<Json>> entryRevisions(QString entryId) = 0;
};

}  // namespace verdane
