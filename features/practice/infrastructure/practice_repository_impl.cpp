/*
 * Joins the practice service with the account's document store: a refresh downloads and checks an
 * answer, then stores it, and a plain read uses the store. Refreshes of plans, execution status,
 * entries and calendars go through shared runners, so callers that ask at the same time join one
 * read. Entry listings lay the offline queue over the stored entries, so unsent records show up as
 * well. Coroutines hold either a shared pointer to the repository or copies of what they need
 * across suspensions, so the object must be owned by a shared pointer.
 */
#include "features/practice/infrastructure/practice_repository_impl.h"

#include "core/database/account_document_store.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_path_segment.h"
#include "core/platform/settled.h"
#include "features/offline_records/domain/offline_record_queue.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_request_paths.h"
#include "features/practice/infrastructure/practice_cache_steps.h"
#include "features/practice/infrastructure/practice_collections.h"
#include "features/practice/infrastructure/practice_paged_read.h"
#include "features/practice/infrastructure/practice_request_record.h"

#include <QDateTime>

#include <algorithm>

namespace verdane {

namespace {

namespace collection = practice_collection;

// The value exceeds the 32-bit int range, so window arithmetic must stay in qint64.
constexpr qint64 practiceWindowMs = 2'678'400'000;  // 31 days

qint64 documentClockNow() { return QDateTime::currentMSecsSinceEpoch(); }

QString boundText(const std::optional<qint64>& bound) {
    // An open bound needs a text of its own in the calendar keys, so that it does not fall
    // together with a bound of 0.
    return bound ? QString::number(*bound) : QStringLiteral("null");
}

// The downloaded list by the id under `key`; a repeated id fails the whole download.
std::map<QString, Json> keyedById(const std::vector<Json>& elements, const char* key, const QString& duplicateMessage) {
    std::map<QString, Json> keyed;
    for (const Json& element : elements) {
        // `emplace` leaves an existing element in place and reports false, which is how a repeated
        // id is noticed.
        if (!keyed.emplace(practice_json::requiredText(element, key), element).second) {
            throw FormatException(duplicateMessage);
        }
    }
    return keyed;
}

// The same, moving the elements into the map.
std::map<QString, Json> keyedById(std::vector<Json>&& elements, const char* key, const QString& duplicateMessage) {
    std::map<QString, Json> keyed;
    for (Json& element : elements) {
        // `std::move` is only a cast here: the id is read while the arguments are evaluated, and
        // the element is moved later, inside `emplace`.
        if (!keyed.emplace(practice_json::requiredText(element, key), std::move(element)).second) {
            throw FormatException(duplicateMessage);
        }
    }
    return keyed;
}

qint64 entryCreatedAt(const Json& entry) {
    const Json* createdAt = practice_json::present(entry, "createdAt");
    // A listing cannot place an entry without a whole-number time, so one such entry fails the
    // listing and is not sorted to an arbitrary place.
    if (createdAt == nullptr || !createdAt->is_number_integer()) {
        throw TypeError(QStringLiteral("Practice entry createdAt is not an integer"));
    }
    return createdAt->get<qint64>();
}

Json queuedEntry(const OfflineOperation& operation) {
    Json projection = operation.projection();
    // This mark is set on a copy for display, and `seedCycleStepPendingEntry` looks for it.
    projection["localPending"] = true;
    return projection;
}

// The stored entries with the queued ones laid over them, newest first.
std::vector<Json> entriesOverQueue(std::vector<Json> stored, const std::vector<OfflineOperation>& queued) {
    std::map<QString, Json> byId;
    for (Json& entry : stored) {
        const QString id = practice_json::textForm(entry, "entryId").value_or(QString());
        byId.insert_or_assign(id, std::move(entry));
    }
    // Queued entries go in last, so a local change replaces the stored entry with the same id. The
    // queue holds other kinds of records too, which are passed over.
    for (const OfflineOperation& operation : queued) {
        if (operation.entityType == OfflineEntityType::practiceEntry) {
            byId.insert_or_assign(operation.recordId, queuedEntry(operation));
        }
    }
    std::vector<std::pair<qint64, Json>> dated;
    dated.reserve(byId.size());
    for (auto& [id, entry] : byId) {
        // The time is read once, before the entry is moved, so sorting need not look into the JSON
        // again.
        const qint64 createdAt = entryCreatedAt(entry);
        dated.emplace_back(createdAt, std::move(entry));
    }
    // The map delivers entries in id order and the stable sort keeps that order for equal times: a
    // at 100, b at 200 and c at 100 come out as b, a, c.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Json> sorted;
    sorted.reserve(dated.size());
    for (auto& [createdAt, entry] : dated) {
        sorted.push_back(std::move(entry));
    }
    return sorted;
}

// Without a status code the service gave no answer, for instance when offline, and callers may
// turn to the cache. An answered refusal has a code and is passed on.
bool hasNoAnswer(const UserApiException& failure) { return !failure.statusCode().has_value(); }

}  // namespace

PracticeRepositoryImpl::PracticeRepositoryImpl(UserApi api, std::shared_ptr<AccountDocumentStore> documents,
                                               std::shared_ptr<OfflineRecordQueue> offlineQueue, Options options)
    : api_(std::move(api)),
      documents_(std::move(documents)),
      journal_(documents_, practiceRequestPolicy()),
      offlineQueue_(std::move(offlineQueue)),
      options_(options) {}

QString PracticeRepositoryImpl::userId() const { return api_.userId(); }

// ---- plans

QCoro::Task<std::vector<PracticePlan>> PracticeRepositoryImpl::plans(bool refresh) {
    if (!refresh) {
        // The models are built inside the transaction, so the caller receives finished plans.
        auto listing = documents_->transaction([](AccountDocumentTransaction& documents) {
            std::vector<PracticePlan> stored;
            for (Json& plan : documents.list(collection::plans)) {
                stored.emplace_back(std::move(plan));
            }
            return stored;
        });
        co_return co_await std::move(listing);
    }
    const auto self = shared_from_this();
    // A call made while a refresh is running joins it and does not start a second download.
    auto reading = plansRead_.run([self] { return self->refreshPlans(); }, QStringLiteral("plans"));
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<PracticePlan>> PracticeRepositoryImpl::refreshPlans() {
    const auto self = shared_from_this();
    // Taken before the first request, so that the store can recognise plans written while the
    // pages were coming in. A time taken after the download would make those look older than the
    // pages.
    const qint64 began = documentClockNow();
    auto paging = readAllPracticePages(api_, QStringLiteral("/practice/plans"), {}, options_.completeReadLimit);
    std::vector<Json> downloaded = co_await std::move(paging);
    auto caching = self->documents_->transaction([downloaded = std::move(downloaded),
                                                  began](AccountDocumentTransaction& documents) {
        // Copies the plans into the map, because the list is still needed below for the service's
        // order. A repeated id throws here, before the first write.
        const std::map<QString, Json> byId = keyedById(downloaded, "planId", QStringLiteral("计划分页含重复 ID"));
        std::vector<PracticePlan> plans;
        plans.reserve(downloaded.size());
        for (const Json& plan : downloaded) {
            plans.emplace_back(plan);
        }
        // A plan written by a plan write while the pages came in is newer than its page.
        const std::set<QString> newer = documents.replace(collection::plans, byId, began);
        // Listed once for all plans; each plan touches only the occurrences that carry its own id.
        const std::vector<Json> oldOccurrences = documents.list(collection::occurrences);
        for (const PracticePlan& plan : plans) {
            // A plan that was kept has steps newer than the page. Writing the page's steps would
            // pair the newer plan with older occurrences.
            if (!newer.contains(plan.id())) {
                practice_cache::cacheFrozenOccurrences(documents, plan, &oldOccurrences);
            }
        }
        return plans;
    });
    co_return co_await std::move(caching);
}

// Asks the service on every call and has no fallback to the cache; a caller that can live with a
// stored plan must handle the failure, as `entryOccurrence` does. The answer is stored before it
// is returned.
QCoro::Task<PracticePlan> PracticeRepositoryImpl::plan(QString planId) {
    const auto self = shared_from_this();
    auto reading = getPracticeObject(api_, QStringLiteral("/practice/plans/") + apiPathSegment(planId));
    const Json data = co_await std::move(reading);
    auto saving = self->savePlan(data);
    co_await std::move(saving);
    co_return PracticePlan(data);
}

QCoro::Task<> PracticeRepositoryImpl::savePlan(Json plan) {
    // Goes through the cache helper, so a calendar-managed plan lands in its own collection and
    // other plans bring their frozen steps along.
    auto saving = documents_->transaction(
        [plan = std::move(plan)](AccountDocumentTransaction& documents) { practice_cache::savePlan(documents, plan); });
    co_await std::move(saving);
}

// ---- schedule

QCoro::Task<std::vector<PracticeOccurrence>> PracticeRepositoryImpl::schedule(QString planId, qint64 startAt,
                                                                              qint64 endAt, bool refresh) {
    // An empty range is refused as well as a reversed one.
    if (startAt >= endAt) {
        throw ArgumentError(QStringLiteral("时间范围无效"));
    }
    // After a suspension the coroutine works on these copies and not on members, so it needs no
    // hold on the repository.
    const UserApi api = api_;
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    const QString path = QStringLiteral("/practice/plans/") + apiPathSegment(planId) + QStringLiteral("/schedule");
    // Splits the range into windows of at most 31 days: 70 days become 31, 31 and 8. Each window
    // is stored before the next is requested, so a later failure leaves the earlier windows
    // updated. Without `refresh` the loop does not run.
    for (qint64 start = startAt; refresh && start < endAt; start += practiceWindowMs) {
        const qint64 end = std::min(start + practiceWindowMs, endAt);
        auto reading = getPracticeObjects(api, path, {{QStringLiteral("startAt"), QString::number(start)},
                                                      {QStringLiteral("endAt"), QString::number(end)}});
        const std::vector<Json> received = co_await std::move(reading);
        auto caching = documents->transaction([received, planId, start, end](AccountDocumentTransaction& tx) {
            // Clears the window first, so occurrences the service no longer lists disappear. The
            // window includes its start and excludes its end, so an occurrence on a boundary
            // belongs to one window only. Stored occurrences without a whole-number time are left
            // alone.
            for (const Json& stored : tx.list(collection::occurrences)) {
                const Json* at = practice_json::present(stored, "scheduledAt");
                if (practice_json::textForm(stored, "planId") == planId && at != nullptr &&
                    at->is_number_integer() && at->get<qint64>() >= start && at->get<qint64>() < end) {
                    tx.remove(collection::occurrences, practice_json::textForm(stored, "occurrenceId").value_or(QString()));
                }
            }
            for (Json occurrence : received) {
                // The plan id is set before the model is built, so the model sees the complete
                // document. The model's id is then written back, which keeps the document's own id
                // equal to its key; the removal above relies on that.
                occurrence["planId"] = json::toStd(planId);
                const QString id = PracticeOccurrence(occurrence).id();
                occurrence["occurrenceId"] = json::toStd(id);
                tx.put(collection::occurrences, id, occurrence);
            }
        });
        co_await std::move(caching);
    }
    // Both modes answer from the store, so a refreshed schedule and a cached one are filtered and
    // sorted alike.
    auto listing = documents->transaction([planId, startAt, endAt](AccountDocumentTransaction& tx) {
        std::vector<PracticeOccurrence> inRange;
        for (Json& stored : tx.list(collection::occurrences)) {
            const Json* at = practice_json::present(stored, "scheduledAt");
            if (practice_json::textForm(stored, "planId") == planId && at != nullptr && at->is_number_integer() &&
                at->get<qint64>() >= startAt && at->get<qint64>() < endAt) {
                inRange.emplace_back(std::move(stored));
            }
        }
        std::stable_sort(inRange.begin(), inRange.end(), [](const PracticeOccurrence& a, const PracticeOccurrence& b) {
            // The dereference holds because the filter above admits only occurrences with a
            // whole-number time.
            return *a.scheduledAt() < *b.scheduledAt();
        });
        return inRange;
    });
    co_return co_await std::move(listing);
}

// ---- execution status

QCoro::Task<PracticeExecutionStatus> PracticeRepositoryImpl::executionStatus(bool refresh) {
    if (refresh) {
        const auto self = shared_from_this();
        auto reading = executionRead_.run([self] { return self->refreshExecutionStatus(); }, QStringLiteral("execution"));
        co_return co_await std::move(reading);
    }
    auto reading = documents_->get(collection::execution, collection::executionStatus);
    const std::optional<Json> stored = co_await std::move(reading);
    // A status that was never downloaded is an error, not an empty status, so the caller can tell
    // the two apart.
    if (!stored) {
        throw UserApiException(QStringLiteral("执行状态尚未下载，请联网读取"));
    }
    co_return PracticeExecutionStatus::fromJson(*stored);
}

QCoro::Task<PracticeExecutionStatus> PracticeRepositoryImpl::refreshExecutionStatus() {
    const auto self = shared_from_this();
    auto reading = getPracticeObject(api_, QStringLiteral("/practice/plans/execution-status"));
    const Json data = co_await std::move(reading);
    // Parsed before it is stored, so an answer that cannot be parsed does not replace the last
    // good one.
    const PracticeExecutionStatus status = PracticeExecutionStatus::fromJson(data);
    auto saving = self->documents_->put(collection::execution, collection::executionStatus, data);
    co_await std::move(saving);
    co_return status;
}

// ---- entries

QCoro::Task<std::vector<Json>> PracticeRepositoryImpl::entries(bool refresh) {
    const auto self = shared_from_this();
    // A refresh that finds its listing already taken falls through to the plain listing below.
    if (refresh) {
        auto reading = entriesRead_.run([self] { return self->refreshEntries(); }, QStringLiteral("entries"));
        const std::shared_ptr<PracticeEntriesListing> listing = co_await std::move(reading);
        // The refresh listed what it stored; one caller takes that, a joined one reads the cache again.
        if (std::optional<std::vector<Json>> listed = std::exchange(listing->entries, std::nullopt)) {
            co_return std::move(*listed);
        }
    }
    // The queue comes first on purpose. In the other order, an entry could be missing from the
    // cache when that is read, then be synced, and be gone from the queue by the time that is
    // read.
    auto queueing = self->offlineQueue_->list();
    const std::vector<OfflineOperation> queued = co_await std::move(queueing);
    auto listing = self->documents_->transaction([queued](AccountDocumentTransaction& documents) {
        return entriesOverQueue(documents.list(collection::entries), queued);
    });
    co_return co_await std::move(listing);
}

// The queue is read before the cache, as a plain listing does, so an entry
// the sync engine settles meanwhile is in one of them. The entries just
// written or found unchanged are listed as downloaded, not decoded again.
QCoro::Task<std::shared_ptr<PracticeEntriesListing>> PracticeRepositoryImpl::refreshEntries() {
    const auto self = shared_from_this();
    const qint64 began = documentClockNow();
    auto paging = readAllPracticePages(api_, QStringLiteral("/practice/entries"),
                                       {{QStringLiteral("includeVoid"), QStringLiteral("true")}},
                                       options_.completeReadLimit);
    std::vector<Json> downloaded = co_await std::move(paging);
    auto queueing = self->offlineQueue_->list();
    std::vector<OfflineOperation> queued = co_await std::move(queueing);
    auto caching = self->documents_->transaction([downloaded = std::move(downloaded), queued = std::move(queued),
                                                  began](AccountDocumentTransaction& documents) mutable {
        std::map<QString, Json> byId = keyedById(std::move(downloaded), "entryId", QStringLiteral("记录分页含重复 ID"));
        // An entry the sync engine stored while the pages came in stays: the pages may predate it.
        // Entries stored as they came are not written again.
        for (const QString& keptOut : documents.replaceChanged(collection::entries, byId, began)) {
            byId.erase(keptOut);
        }
        // Shared, because all callers that joined this read receive the same object.
        auto listing = std::make_shared<PracticeEntriesListing>();
        listing->entries = entriesOverQueue(documents.listKnown(collection::entries, byId), queued);
        return listing;
    });
    co_return co_await std::move(caching);
}

// Looks in the offline queue first, even for a refresh, because an unsent local version is newer
// than what the service can return. After that the entry comes either from the service or from the
// cache, with no fallback between the two.
QCoro::Task<Json> PracticeRepositoryImpl::entry(QString entryId, bool refresh) {
    const auto self = shared_from_this();
    auto finding = offlineQueue_->get(entryId);
    const std::optional<OfflineOperation> queued = co_await std::move(finding);
    // The queue is searched by record id alone, so the kind must be checked before the record is
    // taken for a practice entry.
    if (queued && queued->entityType == OfflineEntityType::practiceEntry) {
        co_return queuedEntry(*queued);
    }
    std::optional<Json> found;
    if (refresh) {
        auto reading = self->api_.get(QStringLiteral("/practice/entries/") + apiPathSegment(entryId));
        const Json data = co_await std::move(reading);
        // A null answer leaves `found` empty and ends in the same error as an entry missing from
        // the cache.
        if (!data.is_null()) {
            found = objectJson(data);
        }
    } else {
        auto reading = self->documents_->get(collection::entries, entryId);
        found = co_await std::move(reading);
    }
    if (!found) {
        throw UserApiException(QStringLiteral("这条记录尚未下载到本机"));
    }
    // An entry read from the cache is not written back; that would only repeat what is stored.
    if (refresh) {
        auto saving = self->documents_->put(collection::entries, entryId, *found);
        co_await std::move(saving);
    }
    co_return *found;
}

// Tries the sources from the most direct to the least: the occurrence embedded in the entry, then
// the steps of its plan, then the cached occurrences. An entry that names no plan or no occurrence
// yields none.
QCoro::Task<std::optional<PracticeOccurrence>> PracticeRepositoryImpl::entryOccurrence(Json entry) {
    const auto self = shared_from_this();
    const Json* calendarOccurrence = practice_json::present(entry, "calendarOccurrence");
    if (calendarOccurrence != nullptr && calendarOccurrence->is_object()) {
        co_return PracticeOccurrence(*calendarOccurrence);
    }
    const std::optional<QString> planId = practice_json::textForm(entry, "planId");
    std::optional<QString> occurrenceId = practice_json::textForm(entry, "occurrenceId");
    // Entries may name their step under "planStepId" instead, and both are treated as the same id
    // from here on.
    if (!occurrenceId) {
        occurrenceId = practice_json::textForm(entry, "planStepId");
    }
    if (!planId || !occurrenceId) {
        co_return std::nullopt;
    }
    std::optional<PracticePlan> plan;
    try {
        auto loading = self->plan(*planId);
        plan = co_await std::move(loading);
    } catch (const UserApiException& failure) {
        // Being offline is tolerated, as the stored plan can stand in. A refusal by the service is
        // passed on, so the cache does not hide it.
        if (!hasNoAnswer(failure)) {
            throw;
        }
    }
    // Filled from the cache only if the request got no answer. The plan may still be missing
    // afterwards, and the lookup then goes on to the cached occurrences.
    if (!plan) {
        auto reading = self->documents_->get(collection::plans, *planId);
        if (std::optional<Json> stored = co_await std::move(reading)) {
            plan.emplace(std::move(*stored));
        }
    }
    // These plans carry their steps themselves, so the plan has the last word: a step it does not
    // list gives none, even if an old occurrence is still cached.
    if (plan && (plan->type() == PracticeType::custom || plan->standardMode() == QStringLiteral("SEED_CYCLE"))) {
        for (const PracticeOccurrence& step : plan->steps()) {
            if (step.id() == *occurrenceId) {
                co_return step;
            }
        }
        co_return std::nullopt;
    }
    auto reading = self->documents_->get(collection::occurrences, *occurrenceId);
    const std::optional<Json> stored = co_await std::move(reading);
    // The id alone is not enough; an occurrence stored for another plan is not returned.
    if (stored && practice_json::textForm(*stored, "planId") == planId) {
        co_return PracticeOccurrence(*stored);
    }
    co_return std::nullopt;
}

// ---- calendar

QCoro::Task<std::optional<PracticeCalendar>> PracticeRepositoryImpl::calendar(std::optional<qint64> startAt,
                                                                              std::optional<qint64> endAt,
                                                                              bool refresh) {
    const auto self = shared_from_this();
    // The plain read ignores the bounds and returns the current calendar, or none before the first
    // download.
    if (!refresh) {
        auto reading = documents_->get(collection::calendar, collection::currentCalendar);
        const std::optional<Json> stored = co_await std::move(reading);
        if (!stored) {
            co_return std::nullopt;
        }
        co_return PracticeCalendar(*stored);
    }
    // Callers join a read only if both bounds agree. Without bounds the key is
    // "calendar:null:null".
    const QString key = QStringLiteral("calendar:") + boundText(startAt) + QLatin1Char(':') + boundText(endAt);
    auto reading = calendarReads_[key].run([self, startAt, endAt] { return self->refreshCalendar(startAt, endAt); },
                                           key);
    // Settling first lets the clean-up below run after a failure too; the error is raised again
    // afterwards.
    auto settling = settled(std::move(reading));
    Settled<std::optional<PracticeCalendar>> result = co_await std::move(settling);
    // A finished range read keeps no entry: calendar history reads many ranges once each.
    if (const auto found = self->calendarReads_.find(key);
        found != self->calendarReads_.end() && !found->second.runningAny()) {
        self->calendarReads_.erase(found);
    }
    if (result.error) {
        std::rethrow_exception(result.error);
    }
    co_return std::move(*result.value);
}

QCoro::Task<std::optional<PracticeCalendar>> PracticeRepositoryImpl::refreshCalendar(std::optional<qint64> startAt,
                                                                                     std::optional<qint64> endAt) {
    const auto self = shared_from_this();
    const bool plain = !startAt && !endAt;
    // Only the plain refresh settles unfinished calendar writes, and it does so before
    // downloading, so that the calendar it stores is read after them.
    if (plain) {
        auto recovering = self->recoverCalendarWrites();
        co_await std::move(recovering);
    }
    QueryParameters query;
    if (startAt) {
        query.append({QStringLiteral("startAt"), QString::number(*startAt)});
    }
    if (endAt) {
        query.append({QStringLiteral("endAt"), QString::number(*endAt)});
    }
    Json data;
    try {
        auto reading = getPracticeObject(self->api_, practiceCalendarPath, query);
        data = co_await std::move(reading);
    } catch (const UserApiException& failure) {
        // A 404 means there is no calendar and is answered with an unavailable one. Nothing is
        // written, so a calendar stored earlier stays in the cache.
        if (failure.statusCode() == 404) {
            co_return PracticeCalendar(Json{{"available", false}});
        }
        throw;
    }
    auto caching = self->documents_->transaction([data, plain](AccountDocumentTransaction& documents) {
        // A repeated plan id throws before either write, so the calendar and its plans do not
        // drift apart.
        std::map<QString, Json> plans = keyedById(practice_json::objectsUnder(data, "plans"), "planId",
                                                  QStringLiteral("日历计划含重复 ID"));
        // A bounded answer covers just its range and must not take the place of the current
        // calendar. Its plans are still stored below.
        if (plain) {
            documents.put(collection::calendar, collection::currentCalendar, data);
        }
        documents.replace(collection::calendarPlans, plans);
    });
    co_await std::move(caching);
    co_return PracticeCalendar(data);
}

QCoro::Task<> PracticeRepositoryImpl::calendarHistory(qint64 from, qint64 to) {
    const auto self = shared_from_this();
    // Works in the same 31-day windows as `schedule`. Each window goes through `calendar`, so it
    // is also joined with an equal read in progress.
    for (qint64 start = from; start < to; start += practiceWindowMs) {
        const qint64 end = std::min(start + practiceWindowMs, to);
        auto reading = self->calendar(start, end, true);
        const std::optional<PracticeCalendar> window = co_await std::move(reading);
        // Without an available calendar the later windows would bring nothing; windows already
        // stored remain.
        if (!window || !window->available()) {
            co_return;
        }
        auto caching = self->documents_->transaction([slots = window->slots(), start,
                                                      end](AccountDocumentTransaction& documents) {
            // The old occurrences of the window go first, so a slot the service has dropped does
            // not linger. The end is excluded, which leaves an occurrence on the boundary to the
            // next window.
            for (const Json& stored : documents.list(collection::calendarOccurrences)) {
                const Json* at = practice_json::present(stored, "scheduledAt");
                if (at != nullptr && at->is_number_integer() && at->get<qint64>() >= start && at->get<qint64>() < end) {
                    documents.remove(collection::calendarOccurrences,
                                     practice_json::textForm(stored, "slotId").value_or(QString()));
                }
            }
            for (const CalendarSlot& slot : slots) {
                // Slots without a task are not stored, and the removal above has already cleared
                // any earlier version of them in this window.
                if (slot.taskId()) {
                    documents.put(collection::calendarOccurrences, slot.id(), slot.occurrence().json());
                }
            }
        });
        co_await std::move(caching);
    }
}

// Returns the raw page object with at most 50 requested elements. It is not cached, so this list
// needs a connection.
QCoro::Task<Json> PracticeRepositoryImpl::missedCalendarPage(int page) {
    auto reading = getPracticeObject(
        api_, QStringLiteral("/practice/calendar/missed"),
        {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QStringLiteral("50")}});
    co_return co_await std::move(reading);
}

// ---- configurations and learning

QCoro::Task<std::vector<PracticeConfiguration>> PracticeRepositoryImpl::configurations(bool refresh) {
    const auto self = shared_from_this();
    if (refresh) {
        // Archived configurations are requested too; since the download replaces the cached list,
        // leaving them out would drop them from it.
        auto reading = getPracticeObjects(api_, QStringLiteral("/practice/configurations"),
                                          {{QStringLiteral("includeArchived"), QStringLiteral("true")}});
        const std::vector<Json> received = co_await std::move(reading);
        auto caching = self->documents_->transaction([received](AccountDocumentTransaction& documents) {
            documents.replace(collection::configurations,
                              keyedById(received, "configurationId", QStringLiteral("配置列表含重复 ID")));
        });
        co_await std::move(caching);
    }
    // Read back from the store in both modes, so the result has one source.
    auto listing = self->documents_->list(collection::configurations);
    co_return practiceConfigurations(co_await std::move(listing));
}

// Without a version id the path names the configuration itself, and the service decides which
// version answers. There is no fallback to the cached versions here.
QCoro::Task<PracticeConfigurationVersion> PracticeRepositoryImpl::configurationVersion(
    QString configurationId, std::optional<QString> versionId) {
    const auto self = shared_from_this();
    QString path = QStringLiteral("/practice/configurations/") + apiPathSegment(configurationId);
    if (versionId) {
        path += QStringLiteral("/versions/") + apiPathSegment(*versionId);
    }
    auto reading = getPracticeObject(api_, path);
    const Json data = co_await std::move(reading);
    // Stored under the id found in the answer, because the caller may not have named a version.
    auto saving = self->documents_->put(collection::versions, practice_json::requiredText(data, "configurationVersionId"),
                                        data);
    co_await std::move(saving);
    co_return PracticeConfigurationVersion::fromJson(data);
}

QCoro::Task<Json> PracticeRepositoryImpl::learning(std::optional<QString> itemVersionId, std::optional<qint64> seedId) {
    const auto self = shared_from_this();
    if (!itemVersionId && !seedId) {
        throw ArgumentError(QStringLiteral("学习内容需要内容版本或种子"));
    }
    // When both ids are given, the item version decides both key and path. Seed 12 is stored as
    // "seed-12"; the prefix separates seeds from item versions in the shared collection.
    const QString key = itemVersionId ? *itemVersionId : QStringLiteral("seed-") + QString::number(*seedId);
    const QString path = itemVersionId ? QStringLiteral("/practice/items/") + apiPathSegment(*itemVersionId)
                                       : QStringLiteral("/practice/learning-documents/") + QString::number(*seedId);
    std::exception_ptr failure;
    try {
        auto reading = getPracticeObject(api_, path);
        const Json data = co_await std::move(reading);
        auto saving = self->documents_->put(collection::learning, key, data);
        co_await std::move(saving);
        co_return data;
    } catch (const UserApiException& refused) {
        // Only a request without an answer goes on to the cached copy; a refusal is final.
        if (!hasNoAnswer(refused)) {
            throw;
        }
        // Kept because the cache lookup has to wait outside the catch block. If no copy is stored,
        // the caller gets this original failure.
        failure = std::current_exception();
    }
    auto reading = self->documents_->get(collection::learning, key);
    const std::optional<Json> stored = co_await std::move(reading);
    if (!stored) {
        std::rethrow_exception(failure);
    }
    co_return *stored;
}

// ---- history and journal documents

QCoro::Task<PracticeHistoryDocuments> PracticeRepositoryImpl::historyDocuments() {
    const auto self = shared_from_this();
    // The entries come first, through the listing that includes the offline queue, and are then
    // carried into the transaction.
    auto reading = entries(false);
    std::vector<Json> entries = co_await std::move(reading);
    // Plans, occurrences and coverage are read in one transaction, so they belong to the same
    // state of the store. The entries were read just before it.
    auto listing = self->documents_->transaction([entries = std::move(entries)](AccountDocumentTransaction& documents) mutable {
        PracticeHistoryDocuments history;
        history.coverage = documents.get(collection::historyState, collection::coverage);
        // Ordinary plans come before calendar plans, and the occurrences below follow the same
        // order. Nothing is merged, so an id present in both collections would appear twice.
        for (const QString& kind : {collection::plans, collection::calendarPlans}) {
            for (Json& plan : documents.list(kind)) {
                history.plans.emplace_back(std::move(plan));
            }
        }
        for (const QString& kind : {collection::occurrences, collection::calendarOccurrences}) {
            for (Json& occurrence : documents.list(kind)) {
                history.occurrences.emplace_back(std::move(occurrence));
            }
        }
        history.entries = std::move(entries);
        return history;
    });
    co_return co_await std::move(listing);
}

QCoro::Task<> PracticeRepositoryImpl::putHistoryCoverage(Json coverage) {
    // A single document that each call overwrites whole; the caller must pass the complete
    // coverage, not just a change to it.
    auto saving = documents_->put(collection::historyState, collection::coverage, std::move(coverage));
    co_await std::move(saving);
}

QCoro::Task<std::vector<Json>> PracticeRepositoryImpl::pendingRequests() {
    auto listing = journal_.list();
    co_return co_await std::move(listing);
}

QCoro::Task<std::optional<Json>> PracticeRepositoryImpl::calendarDraft() {
    // The same document that `discardCalendarDraft` compares and deletes; none is returned when no
    // draft is stored.
    auto reading = documents_->get(collection::calendarEdit, collection::calendarDraft);
    co_return co_await std::move(reading);
}

}  // namespace verdane
