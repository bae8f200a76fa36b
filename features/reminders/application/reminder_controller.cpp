/*
 * Keeps the device's practice reminders in step with the current user's plans, calendar and
 * settings. Calls to synchronize wait their turn, and each runs refreshSteps inside refresh, which
 * keeps the busy mark and turns a failure into the state's error text. The steps read settings,
 * plans and calendar, add item names and occurrences, build the list on a worker and hand it to
 * the reminder service. The controller may be destroyed or the user may change during a wait, so
 * its members are used only after a check. Switching reminders on or off writes the stored setting
 * and synchronizes again.
 */
#include "features/reminders/application/reminder_controller.h"

#include "core/error/platform_errors.h"
#include "core/platform/blocking_work.h"
#include "core/platform/settled.h"
#include "core/localization/feature_text.h"
#include "core/network/api/user_api_exception.h"
#include "core/storage/preferences_store.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "core/database/account_document_store.h"
#include "features/offline_records/domain/offline_record_queue.h"
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_repository.h"
#include "features/reminders/infrastructure/practice_reminder_service.h"
#include "features/reminders/infrastructure/released_on_worker.h"

#include <algorithm>
#include <set>

namespace verdane {
namespace {

// Times are in milliseconds: a day, and the eight hours by which the controller's days run ahead
// of UTC.
constexpr qint64 kControllerDay = 86'400'000;
constexpr qint64 kControllerOffset = 28'800'000;

const QString kReminderCollection = QStringLiteral("preferences");
const QString kReminderDocument = QStringLiteral("practice_reminders");

// Rethrows the stored exception to pick the text by its type; a UserApiException gives its own
// message, and something that is no std::exception gets a fixed text.
QString reminderFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return errorText(failure);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// An answer that never came (no HTTP status): the local copy serves instead.
bool unanswered(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return !failure.statusCode().has_value();
    } catch (...) {
        // Other exceptions do not count as a missing answer, so the callers raise them again
        // instead of using the local copy.
        return false;
    }
}

// The failure is kept and handled after the try block because C++ allows no co_await inside a
// catch handler. Only a request without an answer leads to the second reading; an answer with an
// error status is passed on.
QCoro::Task<std::vector<PracticePlan>> reminderPlans(std::shared_ptr<PracticeRepository> repository) {
    std::exception_ptr failure;
    try {
        auto reading = repository->plans(true);
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!unanswered(failure)) {
        std::rethrow_exception(failure);
    }
    auto cached = repository->plans(false);
    co_return co_await std::move(cached);
}

QCoro::Task<std::optional<PracticeCalendar>> reminderCalendar(std::shared_ptr<PracticeRepository> repository) {
    // The local calendar is read before the request, so it is at hand if no answer comes. It may
    // be empty, and the refresh then goes on without a calendar. A failure of this first reading
    // goes to the caller.
    auto readingCached = repository->calendar(std::nullopt, std::nullopt, false);
    const std::optional<PracticeCalendar> cached = co_await std::move(readingCached);
    std::exception_ptr failure;
    try {
        auto reading = repository->calendar();
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!unanswered(failure)) {
        std::rethrow_exception(failure);
    }
    co_return cached;
}

// A missing key, a value that is not a boolean or a document that is not an object gives false for
// either value asked. The caller thereby chooses the default through the value it asks for.
bool reminderFlagIs(const Json& document, const char* key, bool value) {
    return document.is_object() && document.contains(key) && document[key].is_boolean() &&
           document[key].get<bool>() == value;
}

// The occurrence's id wins over the plan step's id; a payload with neither gives null.
Json doneKeyOf(const Json& payload) {
    if (payload.is_object() && payload.contains("occurrenceId") && !payload["occurrenceId"].is_null()) {
        return payload["occurrenceId"];
    }
    if (payload.is_object() && payload.contains("planStepId") && !payload["planStepId"].is_null()) {
        return payload["planStepId"];
    }
    return nullptr;
}

bool doneIn(const std::vector<Json>& done, const Json& key) {
    return std::find(done.begin(), done.end(), key) != done.end();
}

// The listed plans' maps, then the calendar's plans with their open assigned slots as their steps.
std::vector<Json> reminderPlanMaps(const std::vector<PracticePlan>& listed,
                                   const std::optional<PracticeCalendar>& calendar) {
    std::vector<Json> plans;
    for (const PracticePlan& plan : listed) {
        plans.push_back(plan.json());
    }
    if (calendar && calendar->enabled()) {
        const std::vector<CalendarSlot> slots = calendar->slots();
        for (const PracticePlan& plan : calendar->plans()) {
            Json copy = plan.json();
            Json steps = Json::array();
            for (const CalendarSlot& slot : slots) {
                // Of a plan's slots only those both assigned and OPEN become steps: with one
                // assigned OPEN slot, one unassigned and one of another status, the copy gets one
                // step. The plan's own steps are replaced, even by an empty list.
                if (slot.planId() == plan.id() && slot.assigned() && slot.status() == QLatin1String("OPEN")) {
                    steps.push_back(slot.occurrence().json());
                }
            }
            copy["steps"] = std::move(steps);
            plans.push_back(std::move(copy));
        }
    }
    return plans;
}

// A step's source of its item's name: its own "itemName", or else a lookup of the version.
struct ItemNameSource {
    std::string versionId;
    std::optional<std::string> itemName;
};

// An active plan's map and the item-name sources of its steps, or the failure
// reading the steps gave: raised when the refresh reaches the plan, as if read there.
struct ActivePlan {
    Json json;
    std::vector<ItemNameSource> names;
    std::exception_ptr failure;
};

// The active plans in list order. The steps of a version that an earlier step
// named by its "itemName" are left out, that name being certain; the steps
// after a lookup stay, as the lookup may fail.
std::vector<ActivePlan> activePlans(std::vector<Json> plans) {
    std::vector<ActivePlan> active;
    std::set<std::string> named;
    for (Json& json : plans) {
        // A plan without a status counts as not active.
        if (!json.contains("status") || json["status"] != "ACTIVE") {
            continue;
        }
        ActivePlan plan;
        try {
            // The steps A with a name, A again, then B twice without a name give the sources A, B,
            // B. The second A is dropped because its name is certain, while the second B stays in
            // case the first lookup of B fails.
            for (const Json& step : practice_json::objectListUnder(json, "steps")) {
                const auto versionField = step.find("itemVersionId");
                if (versionField == step.end() || !versionField->is_string() ||
                    named.count(versionField->get_ref<const std::string&>())) {
                    continue;
                }
                ItemNameSource source{versionField->get<std::string>(), std::nullopt};
                const auto nameField = step.find("itemName");
                if (nameField != step.end() && nameField->is_string()) {
                    source.itemName = nameField->get<std::string>();
                    named.insert(source.versionId);
                }
                plan.names.push_back(std::move(source));
            }
        } catch (...) {
            plan.failure = std::current_exception();
        }
        // Moved only after the steps have been read, as the loop above reads them out of this map.
        plan.json = std::move(json);
        active.push_back(std::move(plan));
    }
    return active;
}

// The reminders of the plans but those whose occurrence waits in the offline queue as done.
std::vector<PracticeReminder> remindersLeftToDo(PracticeReminderInputs inputs, std::vector<Json> done) {
    for (Json& plan : inputs.plans) {
        // Gives each plan an array, so the loop below and the builder also work for plans whose
        // occurrences were not read.
        if (!plan.contains("reminderOccurrences") || !plan["reminderOccurrences"].is_array()) {
            plan["reminderOccurrences"] = Json::array();
        }
        for (Json& occurrence : plan["reminderOccurrences"]) {
            if (occurrence.is_object() && occurrence.contains("occurrenceId") &&
                doneIn(done, occurrence["occurrenceId"])) {
                // An entry waiting in the queue with occurrenceId "o1" marks the occurrence "o1"
                // as completed here, before the queue has been sent.
                occurrence["status"] = "COMPLETED";
            }
        }
    }
    // The done keys also go to the builder, and are moved only now because the loop above still
    // compares with them.
    inputs.leftOut = std::move(done);
    return PracticeReminder::build(inputs);
}

}  // namespace

ReminderController::ReminderController(ReminderControllerServices services)
    : StateNotifier<ReminderState>(ReminderState{}), services_(std::move(services)) {}

// The guest account counts as no user and gives an empty id, for which refreshSteps cancels
// reminders and reads no plans.
QString ReminderController::user() const {
    const QString id = services_.currentUserId();
    return id == QLatin1String("guest") ? QString() : id;
}

// Clears the busy mark only. It cancels no running refresh and leaves the last error in place.
void ReminderController::stop() {
    update([](ReminderState& state) { state.busy = false; });
}

QCoro::Task<> ReminderController::synchronize() {
    const auto self = guardOf(this);
    // The user is taken before the wait. If A asked and B is current when the turn comes, refresh
    // does nothing for A's request. The turn object stays in scope until the refresh has ended.
    const QString requested = user();
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    if (!self) {
        co_return;
    }
    auto refreshing = self->refresh(requested);
    co_await std::move(refreshing);
}

QCoro::Task<> ReminderController::refresh(QString requested) {
    const auto self = guardOf(this);
    auto restoring = services_.restored();
    co_await std::move(restoring);
    // Restoring may change the user, so the comparison comes after it and before the busy mark is
    // set.
    if (!self || self->user() != requested) {
        co_return;
    }
    update([](ReminderState& state) { state.busy = true; });
    // settled hands a failure back as a value, so busy is cleared on both paths and a failure of
    // the steps does not reach the caller of synchronize.
    auto steps = settled(refreshSteps(requested));
    const Settled<void> refreshed = co_await std::move(steps);
    if (!self) {
        co_return;
    }
    if (refreshed.error) {
        const QString text = reminderFailureText(refreshed.error);
        update([&text](ReminderState& state) {
            state.busy = false;
            state.error = text;
        });
        co_return;
    }
    stop();
}

// Steps 3 to 15 of a refresh; returning early is a stop.
QCoro::Task<> ReminderController::refreshSteps(QString u) {
    const auto self = guardOf(this);
    const std::shared_ptr<PracticeReminderService> service = services_.service;
    // True when the controller is gone or another user is current. Where a plain test of self is
    // used instead, the steps go on even though the user has changed.
    const auto stale = [&self, &u] { return !self || self->user() != u; };
    if (state().owner != u) {
        const std::optional<QString> stored = services_.preferences->getString(ownerKey);
        // Cancels when the stored owner is another user, or when nothing is stored and nobody is
        // signed in. Stored A with current B cancels; stored A with current A does not, nor does
        // nothing stored with current A.
        if (stored != u && (stored || u.isEmpty())) {
            auto cancelling = service->replace(QString(), {});
            co_await std::move(cancelling);
            if (!self) {
                co_return;
            }
        }
        // Written after the cancelling: if that fails, the former owner stays stored and the next
        // refresh tries to cancel again.
        auto writing = services_.preferences->setString(ownerKey, u);
        co_await std::move(writing);
        if (!self) {
            co_return;
        }
        // Drops the former user's list and goes back to the default settings until the new user's
        // document has been read.
        update([&u](ReminderState& state) {
            state.owner = u;
            state.reminders = std::make_shared<std::vector<PracticeReminder>>();
            state.enabled = true;
            state.calendarEnabled = false;
        });
    }
    if (u.isEmpty()) {
        co_return;
    }
    const std::shared_ptr<AccountDocumentStore> documents = services_.documents();
    if (!documents) {
        throw StateError(QStringLiteral("未登录"));
    }
    auto readingSettings = documents->get(kReminderCollection, kReminderDocument);
    // A user without a stored document gets an empty object and so the defaults below.
    const Json settings = (co_await std::move(readingSettings)).value_or(Json::object());
    if (!self) {
        co_return;
    }
    update([&settings](ReminderState& state) {
        // The two questions are put differently on purpose of their defaults: an empty document
        // leaves reminders on and the calendar off, as only a stored false or a stored true
        // changes them.
        state.enabled = !reminderFlagIs(settings, "enabled", false);
        state.calendarEnabled = reminderFlagIs(settings, "calendarEnabled", true);
    });
    // From here to the next stale() check the steps use only locals, which stay valid if the
    // controller is destroyed during a wait. Using a member in between would need a check of self
    // first.
    const std::shared_ptr<PracticeRepository> repository = services_.repository();
    const std::shared_ptr<OfflineRecordQueue> queue = services_.queue();
    const std::function<qint64()> clock = services_.clock;
    auto readingPlans = reminderPlans(repository);
    std::vector<PracticePlan> listed = co_await std::move(readingPlans);
    auto readingCalendar = reminderCalendar(repository);
    std::optional<PracticeCalendar> calendar = co_await std::move(readingCalendar);
    // The plans' maps are copied and their steps read for item names on a worker, and the
    // listed plans freed there: twenty thousand steps would hold the UI thread.
    auto assembling = runBlocking([listed = std::move(listed), calendar = std::move(calendar)] {
        return std::make_shared<std::vector<ActivePlan>>(activePlans(reminderPlanMaps(listed, calendar)));
    });
    std::shared_ptr<std::vector<ActivePlan>> assembled = co_await std::move(assembling);
    // Taken once, so that the ranges and the built reminders share the same moment.
    const qint64 now = clock();
    // The start of the current day at UTC+8. For now = 100,000,000 the sum is 128,800,000, which
    // holds one whole day of 86,400,000; less the offset this gives 57,600,000, or 16:00 UTC.
    const qint64 dayStart =
        ((now + kControllerOffset) / kControllerDay) * kControllerDay - kControllerOffset;
    std::map<QString, QString> itemNames;
    // The UTF-8 ids of the versions in itemNames: the steps are compared without making texts.
    std::set<std::string> named;
    std::vector<Json> active;
    for (ActivePlan& entry : *assembled) {
        if (entry.failure) {
            std::rethrow_exception(entry.failure);
        }
        Json& json = entry.json;
        const std::optional<QString> mode = practicePlanStandardMode(json);
        for (const ItemNameSource& source : entry.names) {
            if (named.count(source.versionId)) {
                continue;
            }
            const QString version = json::toQt(source.versionId);
            if (source.itemName) {
                itemNames[version] = json::toQt(*source.itemName);
                named.insert(source.versionId);
                continue;
            }
            // A failed lookup does not end the refresh. The version stays unnamed, and a later
            // step with the same version tries again.
            try {
                auto learning = repository->learning(version);
                const Json document = co_await std::move(learning);
                if (document.is_object() && document.contains("name") && document["name"].is_string()) {
                    itemNames[version] = json::toQt(document["name"].get<std::string>());
                    named.insert(source.versionId);
                }
            } catch (...) {
            }
        }
        // Only standard plans outside SEED_CYCLE have their occurrences read from the repository;
        // the others are passed on as they are.
        if (practicePlanType(json) == PracticeType::standard && mode != QLatin1String("SEED_CYCLE")) {
            const PracticePlan plan{json};
            // A daily plan is read for fourteen days counting today. Others are read to one
            // millisecond past their latest future time: with now = 1000 and times 900, 1500 and
            // 2000 the end is 2001, and with only past times it is 1001.
            qint64 end = now + 1;
            if (json.contains("scheduleMode") && json["scheduleMode"] == "DAILY") {
                end = dayStart + 14 * kControllerDay;
            } else {
                for (const qint64 at : plan.scheduledAt()) {
                    if (at > now) {
                        end = std::max(end, at + 1);
                    }
                }
            }
            auto reading = repository->schedule(plan.id(), dayStart, end, true);
            const std::vector<PracticeOccurrence> occurrences = co_await std::move(reading);
            Json copy = json;
            Json list = Json::array();
            for (const PracticeOccurrence& occurrence : occurrences) {
                list.push_back(occurrence.json());
            }
            copy["reminderOccurrences"] = std::move(list);
            // Tells the builder how far the occurrences in this plan's map reach.
            copy["reminderThrough"] = end;
            active.push_back(std::move(copy));
        } else {
            active.push_back(std::move(json));
        }
    }
    // Handed over only after the loop, whose entries refer into this list.
    releaseOnWorker(std::move(assembled));
    if (stale()) {
        co_return;
    }
    const AppLocalizations texts = services_.localizations();
    if (stale()) {
        co_return;
    }
    std::map<qint64, QString> seedNames;
    for (int i = 1; i <= 10; ++i) {
        seedNames[i] = PredefinedSeedL10n::getSeedName(texts, i);
    }
    if (!queue) {
        throw StateError(QStringLiteral("未登录"));
    }
    auto listing = queue->list();
    const std::vector<OfflineOperation> operations = co_await std::move(listing);
    if (stale()) {
        co_return;
    }
    std::vector<Json> done;
    for (const OfflineOperation& operation : operations) {
        // Only practice entries can complete an occurrence; other queued operations are passed
        // over.
        if (operation.entityType == OfflineEntityType::practiceEntry) {
            done.push_back(doneKeyOf(operation.payload()));
        }
    }
    // Building twenty thousand entries would hold the UI thread: it runs on a worker.
    PracticeReminderInputs inputs{
        .bodyTemplate = [texts](const QString& name) { return texts.practice_reminder_body(name); },
        .itemNames = std::move(itemNames),
        .now = now,
        .plans = std::move(active),
        .seedNames = std::move(seedNames),
        .userId = u,
    };
    // The list comes back as a pointer: a list handed back by value is copied on this thread.
    // The texts are read there too: the first read of the message tables would hold the UI thread.
    auto building = runBlocking([texts, inputs = std::move(inputs), done = std::move(done)]() mutable {
        // The lambda is mutable so that the inputs can be changed and then moved on instead of
        // copied.
        inputs.practiceName = featureText(texts, QStringLiteral("ziz"));
        return std::make_shared<std::vector<PracticeReminder>>(remindersLeftToDo(std::move(inputs), std::move(done)));
    });
    const std::shared_ptr<std::vector<PracticeReminder>> builtList = co_await std::move(building);
    if (stale()) {
        co_return;
    }
    const std::shared_ptr<const std::vector<PracticeReminder>> reminders = builtList;
    // This second pointer keeps the old list alive through the update, so that the state's change
    // does not free it on the UI thread.
    std::shared_ptr<const std::vector<PracticeReminder>> replaced = state().reminders;
    update([&reminders](ReminderState& state) { state.reminders = reminders; });
    releaseOnWorker(std::move(replaced));
    auto asking = service->permission(false);
    const Json permission = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    // The key's presence is tested first because reading a missing key of a const Json object is
    // not allowed.
    const bool allowed = permission.contains("notifications") && permission["notifications"] == true;
    const bool enabled = state().enabled;
    update([&permission](ReminderState& state) { state.permission = permission; });
    // The service takes a list of its own, copied off the UI thread.
    std::vector<PracticeReminder> scheduled;
    if (enabled && allowed) {
        auto copying = runBlocking([reminders] { return std::make_shared<std::vector<PracticeReminder>>(*reminders); });
        const std::shared_ptr<std::vector<PracticeReminder>> copy = co_await std::move(copying);
        if (!self) {
            co_return;
        }
        scheduled = std::move(*copy);
    }
    // Called with an empty list too when reminders are off or not permitted, so that reminders set
    // earlier are replaced by none.
    auto replacing = service->replace(u, std::move(scheduled));
    Json result = co_await std::move(replacing);
    if (!self) {
        co_return;
    }
    // A windowed reminder among those handed over marks the result as needing another refresh;
    // otherwise the service's own answer stands.
    if (enabled && allowed && std::any_of(reminders->begin(), reminders->end(), [](const PracticeReminder& reminder) {
            return reminder.windowed;
        })) {
        result["needsRefresh"] = true;
    }
    // The user changed while the service was working. The reminders just handed over belong to the
    // former user and are replaced by an empty list, and the result is not kept.
    if (stale()) {
        auto cancelling = service->replace(QString(), {});
        co_await std::move(cancelling);
        co_return;
    }
    // The old error is cleared only here, after a complete run; a refresh that returns early
    // leaves it standing.
    update([&result](ReminderState& state) {
        state.result = result;
        state.error.reset();
    });
}

QCoro::Task<> ReminderController::setEnabled(bool enabled) {
    const auto self = guardOf(this);
    // Permission is asked only when switching on, and its answer does not decide what is stored:
    // the refresh looks at the permission again before it hands over reminders.
    if (enabled) {
        auto asking = services_.service->permission(true);
        co_await std::move(asking);
        if (!self) {
            co_return;
        }
    }
    const std::shared_ptr<AccountDocumentStore> documents = services_.documents();
    if (!documents) {
        co_return;
    }
    // Both flags are written so that the calendar's setting is kept. The state's own enabled flag
    // is not set here; the refresh below reads it back from the document.
    auto writing = documents->put(kReminderCollection, kReminderDocument,
                                  Json{{"enabled", enabled}, {"calendarEnabled", state().calendarEnabled}});
    co_await std::move(writing);
    if (!self) {
        co_return;
    }
    auto synchronizing = self->synchronize();
    co_await std::move(synchronizing);
}

QCoro::Task<> ReminderController::setCalendar(bool on) {
    const auto self = guardOf(this);
    const std::shared_ptr<AccountDocumentStore> documents = services_.documents();
    if (!documents) {
        co_return;
    }
    const std::shared_ptr<PracticeReminderService> service = services_.service;
    if (on) {
        auto exporting = service->synchronizeCalendar(documents->userId(), *state().reminders, true);
        co_await std::move(exporting);
        co_return;
    }
    // The setting is stored before the calendar is cleared, so if clearing fails the calendar is
    // still stored as off. The clearing uses the local service pointer and runs even if the
    // controller is gone.
    auto writing = documents->put(kReminderCollection, kReminderDocument,
                                  Json{{"enabled", state().enabled}, {"calendarEnabled", false}});
    co_await std::move(writing);
    if (self) {
        update([](ReminderState& state) { state.calendarEnabled = false; });
    }
    auto clearing = service->clearCalendar(true);
    co_await std::move(clearing);
}

void ReminderController::setOnOpen(std::function<void(Json payload)> onOpen) {
    services_.service->setOnOpen(std::move(onOpen));
}

// Failures end as error text and not as an exception, since the plan itself has already started.
// Failures of the refresh steps are put into the state by refresh; those caught here come from the
// permission request or from the waits before the steps.
QCoro::Task<> ReminderController::requestAfterPlanStarted() {
    const auto self = guardOf(this);
    const std::shared_ptr<PracticeReminderService> service = services_.service;
    std::exception_ptr failure;
    try {
        auto asking = service->permission(true);
        co_await std::move(asking);
        if (!self) {
            co_return;
        }
        auto synchronizing = self->synchronize();
        co_await std::move(synchronizing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        const QString text = QStringLiteral("计划已开始，提醒尚未设置：") + reminderFailureText(failure);
        update([&text](ReminderState& state) { state.error = text; });
    }
}

}  // namespace verdane
