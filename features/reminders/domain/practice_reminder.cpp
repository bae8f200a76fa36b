/*
 * Turns the JSON of active practice plans into one list of reminders in time order. A single
 * builder takes the plans in turn: each sets the type, plan id and payload opening, then goes to
 * the reader for steps, for daily slots or for other occurrences. The readers keep what is pending
 * and later than now, drop what is left out and append to a shared list, sorted once at the end. A
 * missing required field throws and ends the whole build, so no partial list comes back.
 */
#include "features/reminders/domain/practice_reminder.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"
#include "features/reminders/domain/reminder_payload_text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace verdane {
namespace {

constexpr qint64 kReminderDay = 86'400'000;
// Eight hours in milliseconds: added before dividing, it makes days begin at midnight of UTC+8,
// whatever the device's time zone.
constexpr qint64 kReminderOffset = 28'800'000;

// Rounds down where C++ division rounds toward zero, so times before the epoch fall in the right
// day: -1 divided by a day gives -1, not 0.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
// Start of the UTC+8 day holding x. For x = 0, which is 08:00 there, the quotient is 0 and the
// result is -28,800,000, the midnight eight hours earlier.
qint64 reminderDayStart(qint64 x) { return floorDiv(x + kReminderOffset, kReminderDay) * kReminderDay - kReminderOffset; }

std::optional<qint64> reminderNumber(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    // Integers are read directly, since a double holds whole numbers exactly only up to 2^53. A
    // real loses its fraction, 12.9 becoming 12; any other kind counts as absent.
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number()) {
        return qint64(std::trunc(value.get<double>()));
    }
    return std::nullopt;
}

std::optional<QString> reminderText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? std::optional<QString>(json::toQt(value.get<std::string>())) : std::nullopt;
}

[[noreturn]] void reminderMissing(const char* key) {
    throw DataFormatException(QStringLiteral("提醒缺少字段: ") + QString::fromLatin1(key), DataOperation::apiObject);
}

qint64 requireReminderNumber(const Json& object, const char* key) {
    const std::optional<qint64> value = reminderNumber(object, key);
    if (!value) {
        reminderMissing(key);
    }
    return *value;
}

QString requireReminderText(const Json& object, const char* key) {
    const std::optional<QString> value = reminderText(object, key);
    if (!value) {
        reminderMissing(key);
    }
    return *value;
}

// Compared in place: comparing a Json with a literal would first make a Json of the literal.
bool isText(const Json& value, std::string_view text) {
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

// The key of a reminder: a text id as it is, any other value as its JSON text.
QString keyText(const Json& value) {
    return value.is_string() ? json::toQt(value.get_ref<const std::string&>()) : json::dump(value);
}

// The keys of a step the reminders read, found in one pass over the step (absent: null).
struct StepFields {
    static const Json& absent() {
        static const Json none;
        return none;
    }
    // The fields point into the step itself, so they are valid only while that step is alive and
    // unchanged.
    const Json* scheduledAt = &absent();
    const Json* status = &absent();
    const Json* seedId = &absent();
    const Json* itemName = &absent();
    const Json* itemVersionId = &absent();
    const Json* calendarAllocationId = &absent();
    const Json* occurrenceId = &absent();
    const Json* stepId = &absent();
    const Json* roundNo = &absent();
    const Json* stepNo = &absent();

    explicit StepFields(const Json& step) {
        for (const auto& [key, value] : step.get_ref<const Json::object_t&>()) {
            if (const Json* StepFields::*field = fieldFor(key)) {
                this->*field = &value;
            }
        }
    }

private:
    using Field = const Json* StepFields::*;

    // The field a key fills, by its length first; names of a length known when
    // compiling are compared as a few words, not by a call per name.
    static Field fieldFor(const std::string& key) {
        // N counts the closing zero, so N - 1 bytes are compared, 6 for "status". The key's length
        // is not checked here, which is why a name must stand under the case of its own length.
        const auto is = [&key]<std::size_t N>(const char (&name)[N]) {
            return std::memcmp(key.data(), name, N - 1) == 0;
        };
        switch (key.size()) {
        case 6:
            return is("status")   ? &StepFields::status
                   : is("seedId") ? &StepFields::seedId
                   : is("stepId") ? &StepFields::stepId
                   : is("stepNo") ? &StepFields::stepNo
                                  : nullptr;
        case 7:
            return is("roundNo") ? &StepFields::roundNo : nullptr;
        case 8:
            return is("itemName") ? &StepFields::itemName : nullptr;
        case 11:
            return is("scheduledAt") ? &StepFields::scheduledAt : nullptr;
        case 12:
            return is("occurrenceId") ? &StepFields::occurrenceId : nullptr;
        case 13:
            return is("itemVersionId") ? &StepFields::itemVersionId : nullptr;
        case 20:
            return is("calendarAllocationId") ? &StepFields::calendarAllocationId : nullptr;
        default:
            return nullptr;
        }
    }
};

std::optional<qint64> reminderNumber(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number()) {
        return qint64(std::trunc(value.get<double>()));
    }
    return std::nullopt;
}

// Keeps references and pointers into the inputs, so these must outlive it unchanged. The calls go
// reserve, then plan for each plan, then take once, which empties it.
class ReminderBuilder {
public:
    explicit ReminderBuilder(const PracticeReminderInputs& inputs)
        : in_(inputs), userField_("\"userId\":" + compactJson(Json(json::toStd(inputs.userId)))) {
        for (const auto& [version, name] : in_.itemNames) {
            itemNames_.emplace(json::toStd(version), &name);
        }
    }

    void plan(const Json& json) {
        // Checked before any other field, so an inactive plan with missing fields does not fail
        // the build.
        if (!isText(json::memberOrNull(json, "status"), "ACTIVE")) {
            return;
        }
        // Read in place: a plan's steps are most of the input, and a copy would cost as much as the decoding.
        const PracticeType type = practicePlanType(json);
        const std::optional<QString> mode = practicePlanStandardMode(json);
        typeText_ = compactJson(Json(json::toStd(practiceTypeWireText(type))));
        planId_ = json::toStd(requireReminderText(json, "planId"));
        // User u1 and plan p1 give "userId":"u1","planId":"p1", the opening shared by all payloads
        // of this plan.
        head_ = userField_ + ",\"planId\":" + compactJson(Json(planId_));
        // Custom plans and seed cycles are read from their steps, the legacy mode from its
        // occurrences. A plan of another type in any other mode, or in none, adds nothing.
        if (type == PracticeType::custom || mode == QLatin1String("SEED_CYCLE")) {
            steps(json, mode == QLatin1String("SEED_CYCLE"));
        } else if (mode == QLatin1String("LEGACY_CONTINUOUS")) {
            if (isText(json::memberOrNull(json, "scheduleMode"), "DAILY")) {
                legacyDaily(json);
            } else {
                legacyOther(json);
            }
        }
    }

    // Sorted by time, equal times in the order they were made. The times are sorted with their
    // positions and the reminders are put in place along the cycles of that order: sorting the
    // reminders themselves would move each of them many times.
    std::vector<PracticeReminder> take() {
        // Times 30, 10, 20 give the sorted pairs (10,1), (20,2), (30,0). The position settles
        // equal times, whose order std::sort alone would not keep.
        std::vector<std::pair<qint64, std::size_t>> order;
        order.reserve(out_.size());
        for (std::size_t i = 0; i < out_.size(); ++i) {
            order.emplace_back(out_[i].at, i);
        }
        std::sort(order.begin(), order.end());
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (order[start].second == start) {
                continue;
            }
            // Walks one cycle: with 30, 10, 20 the 30 is held, 10 moves to place 0, 20 to place 1,
            // and the 30 goes to place 2. A filled place gets its own index as position, so the
            // outer loop skips it later.
            PracticeReminder held = std::move(out_[start]);
            std::size_t to = start;
            for (std::size_t from = order[to].second; from != start; from = order[to].second) {
                out_[to] = std::move(out_[from]);
                order[to].second = to;
                to = from;
            }
            out_[to] = std::move(held);
            order[to].second = to;
        }
        return std::move(out_);
    }

    void reserve(std::size_t count) { out_.reserve(count); }

private:
    std::optional<QString> seedName(const Json& value) const {
        // A real beyond any integer (or not a number) names no seed: converting it would be undefined.
        if (!value.is_number() || (value.is_number_float() && !(std::fabs(value.get<double>()) < 1e18))) {
            return std::nullopt;
        }
        // A fraction is cut off, so 7.0 and 7.9 both look up seed 7. An unknown seed gives
        // nothing, and the callers then use the practice name.
        const qint64 seed = value.is_number_integer() ? value.get<qint64>() : qint64(std::trunc(value.get<double>()));
        const auto found = in_.seedNames.find(seed);
        return found == in_.seedNames.end() ? std::nullopt : std::optional<QString>(found->second);
    }

    // A payload's fields, starting with the owner and the plan.
    ReminderPayloadText payload() { return ReminderPayloadText(scratch_, head_); }

    // A reminder of an occurrence waiting offline as done is left out.
    bool leftOut(const Json& occurrenceId) const {
        // Ids are compared as JSON values, so the text "5" does not match the number 5.
        return !in_.leftOut.empty() &&
               std::find(in_.leftOut.begin(), in_.leftOut.end(), occurrenceId) != in_.leftOut.end();
    }

    // The body of a name, made once per name: a plan's many reminders share a few names.
    const QString& body(const QString& name) {
        auto found = bodies_.constFind(name);
        if (found == bodies_.constEnd()) {
            found = bodies_.insert(name, in_.bodyTemplate(name));
        }
        return *found;
    }

    void add(QString key, qint64 at, QString title, const QString& name, std::string payload, bool daily,
             bool windowed) {
        out_.push_back(
            PracticeReminder{std::move(key), std::move(title), body(name), at, daily, windowed, std::move(payload)});
    }

    // The steps as they are: of what a step inherits from its plan only the
    // occurrence id (the step id when it has none) and the round number are read.
    void steps(const Json& planJson, bool seedCycle) {
        std::optional<QString> planName;
        // Read on first need, so a plan without a name fails only if one of its pending future
        // steps uses the name.
        const auto nameOfPlan = [&]() -> const QString& {
            if (!planName) {
                planName = requireReminderText(planJson, "name");
            }
            return *planName;
        };
        for (const Json& step : practice_json::objectListUnder(planJson, "steps")) {
            const StepFields fields(step);
            const std::optional<qint64> at = reminderNumber(*fields.scheduledAt);
            // Dropped before the status is looked at, so past steps may lack one. With now at
            // 1000, a step at 1000 goes and one at 1001 stays.
            if (!at || *at <= in_.now) {
                continue;
            }
            // A coming step without a text status ends the build; a text other than PENDING just
            // means no reminder.
            if (!fields.status->is_string()) {
                reminderMissing("status");
            }
            if (!isText(*fields.status, "PENDING")) {
                continue;
            }
            QString name;
            if (seedCycle) {
                name = seedName(*fields.seedId).value_or(in_.practiceName);
            } else if (fields.itemName->is_string()) {
                name = json::toQt(fields.itemName->get_ref<const std::string&>());
            } else {
                const Json& version = *fields.itemVersionId;
                const auto found = version.is_string() ? itemNames_.find(version.get_ref<const std::string&>())
                                                       : itemNames_.end();
                name = found != itemNames_.end() ? *found->second : nameOfPlan();
            }
            const Json& allocation = *fields.calendarAllocationId;
            // A step with a calendar allocation shows the practice name as title and in the body,
            // and takes the allocation as its key. The left-out test still goes by the occurrence.
            const bool calendar = !allocation.is_null();
            const Json& occurrenceId = fields.occurrenceId->is_null() ? *fields.stepId : *fields.occurrenceId;
            const QString& title = calendar ? in_.practiceName : nameOfPlan();
            if (leftOut(occurrenceId)) {
                continue;
            }
            // Payloads share one scratch text, so this one must be handed to add before the next
            // is begun.
            ReminderPayloadText text = payload();
            text.field("occurrenceId", occurrenceId).writtenField("type", typeText_);
            if (calendar) {
                text.field("calendarAllocationId", allocation);
            }
            // A step's own round number wins over the plan's: with none on the step and 3 on the
            // plan, 3 is written.
            if (seedCycle) {
                text.field("standardMode", json::memberOrNull(planJson, "standardMode"))
                    .field("roundRootId", json::memberOrNull(planJson, "roundRootId"))
                    .field("roundNo", fields.roundNo->is_null() ? json::memberOrNull(planJson, "roundNo") : *fields.roundNo)
                    .field("stepNo", *fields.stepNo)
                    .field("seedId", *fields.seedId);
            }
            add(keyText(calendar ? allocation : occurrenceId), *at, title, calendar ? in_.practiceName : name,
                text.text(), false, calendar);
        }
    }

    static const Json& occurrencesOf(const Json& plan) {
        static const Json empty = Json::array();
        const Json& occ = json::memberOrNull(plan, "reminderOccurrences");
        return occ.is_array() ? occ : empty;
    }

    // Makes one repeating reminder per slot if it can, else one per occurrence. Repeating needs a
    // pending occurrence for each day of each slot, from its next time up to reminderThrough;
    // otherwise the repeat would also ring on a day already done or missing.
    void legacyDaily(const Json& plan) {
        const Json& occ = occurrencesOf(plan);
        const std::optional<qint64> through = reminderNumber(plan, "reminderThrough");
        const Json& slots = json::memberOrNull(plan, "slots");
        const Json slotList = slots.is_array() ? slots : Json::array();
        bool templated = through.has_value() && !occ.empty();
        for (const Json& slot : slotList) {
            const qint64 s = requireReminderNumber(slot, "scheduledAt");
            // Minute of the UTC+8 day, seconds dropped. The added day and second remainder keep it
            // within 0 to 1439 for times before the epoch too; s = 0 gives 480, which is 08:00.
            const qint64 minute = (((s + kReminderOffset) % kReminderDay) + kReminderDay) % kReminderDay / 60'000;
            qint64 first = reminderDayStart(in_.now) + minute * 60'000;
            // Moves to the slot's next time after now: at 09:00 a slot of 08:00 goes to tomorrow,
            // and at exactly 08:00 it does too.
            if (first <= in_.now) {
                first += kReminderDay;
            }
            // The slot begins later than its next time of day, so a daily repeat would ring before
            // it starts.
            if (first < s) {
                templated = false;
            }
            // The end is exclusive: with reminderThrough three days after first, first and the two
            // following days are checked. One gap ends the search for the remaining slots as well.
            for (qint64 d = first; templated && through && d < *through; d += kReminderDay) {
                // Times must match to the millisecond and d lies on a whole minute, so a day whose
                // occurrence has seconds counts as a gap.
                const bool found = std::any_of(occ.begin(), occ.end(), [&](const Json& entry) {
                    return json::memberOrNull(entry, "slotId") == json::memberOrNull(slot, "slotId") &&
                           reminderNumber(entry, "scheduledAt") == d && isText(json::memberOrNull(entry, "status"), "PENDING");
                });
                templated = templated && found;
            }
        }
        const QString planName = requireReminderText(plan, "name");
        if (templated) {
            for (const Json& slot : slotList) {
                // The repeat starts at the slot's earliest pending time after now; a slot with
                // none gets no reminder.
                std::vector<qint64> times;
                for (const Json& entry : occ) {
                    const std::optional<qint64> at = reminderNumber(entry, "scheduledAt");
                    if (json::memberOrNull(entry, "slotId") == json::memberOrNull(slot, "slotId") &&
                        isText(json::memberOrNull(entry, "status"), "PENDING") && at && *at > in_.now) {
                        times.push_back(*at);
                    }
                }
                // A template has no occurrence id: it goes with a null among those left out.
                if (times.empty() || leftOut(nullptr)) {
                    continue;
                }
                const Json& slotSeed = json::memberOrNull(slot, "seedId");
                const QString name =
                    seedName(slotSeed.is_null() ? json::memberOrNull(plan, "seedId") : slotSeed).value_or(in_.practiceName);
                const Json& slotId = json::memberOrNull(slot, "slotId");
                ReminderPayloadText text = payload();
                text.field("slotId", slotId).writtenField("type", typeText_);
                // No single occurrence stands for a repeat, so the key joins plan and slot, as in
                // p1:s2.
                add(json::toQt(planId_) + QLatin1Char(':') + keyText(slotId),
                    *std::min_element(times.begin(), times.end()), planName, name, text.text(), true, false);
            }
            // Leaves here, so occurrences covered by a repeat are not added again one by one.
            return;
        }
        for (const Json& entry : occ) {
            const qint64 at = requireReminderNumber(entry, "scheduledAt");
            if (at <= in_.now || !isText(json::memberOrNull(entry, "status"), "PENDING")) {
                continue;
            }
            // Must be text, and is asked only of coming pending entries; the step id does not
            // stand in for it as it does in legacyOther.
            const QString key = requireReminderText(entry, "occurrenceId");
            const Json id(json::toStd(key));
            if (leftOut(id)) {
                continue;
            }
            ReminderPayloadText text = payload();
            text.field("occurrenceId", id).writtenField("type", typeText_);
            add(key, at, planName, seedName(json::memberOrNull(entry, "seedId")).value_or(in_.practiceName), text.text(),
                false, true);
        }
    }

    // Single reminders for schedules other than DAILY, neither daily nor windowed. An entry
    // without a time is skipped here, while legacyDaily ends the build over one.
    void legacyOther(const Json& plan) {
        for (const Json& entry : occurrencesOf(plan)) {
            const std::optional<qint64> at = reminderNumber(entry, "scheduledAt");
            if (!at || *at <= in_.now || !isText(json::memberOrNull(entry, "status"), "PENDING")) {
                continue;
            }
            const Json& ownId = json::memberOrNull(entry, "occurrenceId");
            const Json& id = ownId.is_null() ? json::memberOrNull(entry, "stepId") : ownId;
            const QString title = requireReminderText(plan, "name");
            if (leftOut(id)) {
                continue;
            }
            ReminderPayloadText text = payload();
            text.field("occurrenceId", id).writtenField("type", typeText_);
            add(keyText(id), *at, title, seedName(json::memberOrNull(entry, "seedId")).value_or(in_.practiceName),
                text.text(), false, false);
        }
    }

    const PracticeReminderInputs& in_;
    std::vector<PracticeReminder> out_;
    // The plan's type and its id, the first as JSON text; `"userId":…,"planId":…` opening its payloads.
    std::string typeText_;
    std::string planId_;
    const std::string userField_;
    std::string head_;
    // The payload being written: its room is reused from payload to payload.
    std::string scratch_;
    // Item version id (UTF-8) → its name in the inputs.
    std::unordered_map<std::string, const QString*> itemNames_;
    // Kept from plan to plan, because the body is made from the name alone.
    QHash<QString, QString> bodies_;
};

}  // namespace

std::vector<PracticeReminder> PracticeReminder::build(const PracticeReminderInputs& inputs) {
    ReminderBuilder builder(inputs);
    // Room for a reminder per step or occurrence: a list grown step by step copies itself many times.
    std::size_t room = 0;
    // Both lists are counted, though a plan is read from one of them: 100 steps and 20 occurrences
    // reserve 120. The sum only sets aside room and need not be exact.
    for (const Json& plan : inputs.plans) {
        for (const char* list : {"steps", "reminderOccurrences"}) {
            const Json& entries = json::memberOrNull(plan, list);
            room += entries.is_array() ? entries.size() : 0;
        }
    }
    builder.reserve(room);
    for (const Json& plan : inputs.plans) {
        builder.plan(plan);
    }
    return builder.take();
}

// The payload is parsed so that it appears as a nested object, not as a quoted string; text that
// is not JSON would throw. The windowed flag is not written.
Json PracticeReminder::toJson() const {
    return Json{{"key", json::toStd(key)}, {"at", at},           {"title", json::toStd(title)},
                {"body", json::toStd(body)}, {"daily", daily}, {"payload", Json::parse(payload)}};
}

}  // namespace verdane
