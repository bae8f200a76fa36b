#include "features/reminders/domain/practice_reminder.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

constexpr qint64 kReminderDay = 86'400'000;
constexpr qint64 kReminderOffset = 28'800'000;

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
qint64 reminderDayStart(qint64 x) { return floorDiv(x + kReminderOffset, kReminderDay) * kReminderDay - kReminderOffset; }

const Json& reminderField(const Json& object, const char* key) {
    static const Json absent;
    if (!object.is_object()) {
        return absent;
    }
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

std::optional<qint64> reminderNumber(const Json& object, const char* key) {
    const Json& value = reminderField(object, key);
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number()) {
        return qint64(std::trunc(value.get<double>()));
    }
    return std::nullopt;
}

std::optional<QString> reminderText(const Json& object, const char* key) {
    const Json& value = reminderField(object, key);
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

// The value itself, as the payload carries it (null when absent).
Json reminderValue(const Json& object, const char* key) { return reminderField(object, key); }

class ReminderBuilder {
public:
    explicit ReminderBuilder(const PracticeReminderInputs& inputs) : in_(inputs) {}

    void plan(const Json& json) {
        if (reminderField(json, "status") != "ACTIVE") {
            return;
        }
        // Read in place: a plan's steps are most of the input, and a copy would cost as much as the decoding.
        const PracticeType type = practicePlanType(json);
        const std::optional<QString> mode = practicePlanStandardMode(json);
        typeText_ = json::toStd(practiceTypeWireText(type));
        planId_ = json::toStd(requireReminderText(json, "planId"));
        basePayload_ = Json{{"userId", json::toStd(in_.userId)}, {"planId", planId_}};
        if (type == PracticeType::custom || mode == QLatin1String("SEED_CYCLE")) {
            steps(json, mode == QLatin1String("SEED_CYCLE"));
        } else if (mode == QLatin1String("LEGACY_CONTINUOUS")) {
            if (reminderField(json, "scheduleMode") == "DAILY") {
                legacyDaily(json);
            } else {
                legacyOther(json);
            }
        }
    }

    std::vector<PracticeReminder> take() {
        std::stable_sort(out_.begin(), out_.end(),
                         [](const PracticeReminder& a, const PracticeReminder& b) { return a.at < b.at; });
        return std::move(out_);
    }

private:
    std::optional<QString> seedName(const Json& value) const {
        if (!value.is_number()) {
            return std::nullopt;
        }
        const qint64 seed = value.is_number_integer() ? value.get<qint64>() : qint64(std::trunc(value.get<double>()));
        const auto found = in_.seedNames.find(seed);
        return found == in_.seedNames.end() ? std::nullopt : std::optional<QString>(found->second);
    }

    Json basePayload() const { return basePayload_; }

    // The body of a name, made once per name: a plan's many reminders share a few names.
    const QString& body(const QString& name) {
        auto found = bodies_.constFind(name);
        if (found == bodies_.constEnd()) {
            found = bodies_.insert(name, in_.bodyTemplate(name));
        }
        return *found;
    }

    void add(QString key, qint64 at, QString title, const QString& name, Json payload, bool daily, bool windowed) {
        out_.push_back(
            PracticeReminder{std::move(key), std::move(title), body(name), at, daily, windowed, std::move(payload)});
    }

    // The steps as they are: of what a step inherits from its plan only the
    // occurrence id (the step id when it has none) and the round number are read.
    void steps(const Json& planJson, bool seedCycle) {
        std::optional<QString> planName;
        const auto nameOfPlan = [&]() -> const QString& {
            if (!planName) {
                planName = requireReminderText(planJson, "name");
            }
            return *planName;
        };
        for (const Json& step : practice_json::objectListUnder(planJson, "steps")) {
            const std::optional<qint64> at = reminderNumber(step, "scheduledAt");
            if (!at || *at <= in_.now) {
                continue;
            }
            const Json& status = reminderField(step, "status");
            if (!status.is_string()) {
                reminderMissing("status");
            }
            if (status != "PENDING") {
                continue;
            }
            QString name;
            if (seedCycle) {
                name = seedName(reminderField(step, "seedId")).value_or(in_.practiceName);
            } else if (const std::optional<QString> item = reminderText(step, "itemName")) {
                name = *item;
            } else {
                const std::optional<QString> version = reminderText(step, "itemVersionId");
                const auto found = version ? in_.itemNames.find(*version) : in_.itemNames.end();
                name = found != in_.itemNames.end() ? found->second : nameOfPlan();
            }
            const Json& allocation = reminderField(step, "calendarAllocationId");
            const bool calendar = !allocation.is_null();
            const Json occurrenceId =
                reminderField(step, "occurrenceId").is_null() ? reminderValue(step, "stepId") : step["occurrenceId"];
            const Json keyValue = calendar ? allocation : occurrenceId;
            Json payload = basePayload();
            payload["occurrenceId"] = occurrenceId;
            payload["type"] = typeText_;
            if (calendar) {
                payload["calendarAllocationId"] = allocation;
            }
            if (seedCycle) {
                payload["standardMode"] = reminderValue(planJson, "standardMode");
                payload["roundRootId"] = reminderValue(planJson, "roundRootId");
                payload["roundNo"] = reminderField(step, "roundNo").is_null() ? reminderValue(planJson, "roundNo")
                                                                              : step["roundNo"];
                payload["stepNo"] = reminderValue(step, "stepNo");
                payload["seedId"] = reminderValue(step, "seedId");
            }
            const QString key = keyValue.is_string() ? json::toQt(keyValue.get<std::string>()) : json::dump(keyValue);
            add(key, *at, calendar ? in_.practiceName : nameOfPlan(), calendar ? in_.practiceName : name,
                std::move(payload), false, calendar);
        }
    }

    static const Json& occurrencesOf(const Json& plan) {
        static const Json empty = Json::array();
        const Json& occ = reminderField(plan, "reminderOccurrences");
        return occ.is_array() ? occ : empty;
    }

    void legacyDaily(const Json& plan) {
        const Json& occ = occurrencesOf(plan);
        const std::optional<qint64> through = reminderNumber(plan, "reminderThrough");
        const Json& slots = reminderField(plan, "slots");
        const Json slotList = slots.is_array() ? slots : Json::array();
        bool templated = through.has_value() && !occ.empty();
        for (const Json& slot : slotList) {
            const qint64 s = requireReminderNumber(slot, "scheduledAt");
            const qint64 minute = (((s + kReminderOffset) % kReminderDay) + kReminderDay) % kReminderDay / 60'000;
            qint64 first = reminderDayStart(in_.now) + minute * 60'000;
            if (first <= in_.now) {
                first += kReminderDay;
            }
            if (first < s) {
                templated = false;
            }
            for (qint64 d = first; templated && through && d < *through; d += kReminderDay) {
                const bool found = std::any_of(occ.begin(), occ.end(), [&](const Json& entry) {
                    return reminderField(entry, "slotId") == reminderField(slot, "slotId") &&
                           reminderNumber(entry, "scheduledAt") == d && reminderField(entry, "status") == "PENDING";
                });
                templated = templated && found;
            }
        }
        const QString planName = requireReminderText(plan, "name");
        if (templated) {
            for (const Json& slot : slotList) {
                std::vector<qint64> times;
                for (const Json& entry : occ) {
                    const std::optional<qint64> at = reminderNumber(entry, "scheduledAt");
                    if (reminderField(entry, "slotId") == reminderField(slot, "slotId") &&
                        reminderField(entry, "status") == "PENDING" && at && *at > in_.now) {
                        times.push_back(*at);
                    }
                }
                if (times.empty()) {
                    continue;
                }
                const Json& slotSeed = reminderField(slot, "seedId");
                const QString name =
                    seedName(slotSeed.is_null() ? reminderField(plan, "seedId") : slotSeed).value_or(in_.practiceName);
                Json payload = basePayload();
                payload["slotId"] = reminderValue(slot, "slotId");
                payload["type"] = typeText_;
                const Json& slotId = reminderField(slot, "slotId");
                add(json::toQt(planId_) + QLatin1Char(':') +
                        (slotId.is_string() ? json::toQt(slotId.get<std::string>()) : json::dump(slotId)),
                    *std::min_element(times.begin(), times.end()), planName, name, std::move(payload), true, false);
            }
            return;
        }
        for (const Json& entry : occ) {
            const qint64 at = requireReminderNumber(entry, "scheduledAt");
            if (at <= in_.now || reminderField(entry, "status") != "PENDING") {
                continue;
            }
            const QString key = requireReminderText(entry, "occurrenceId");
            Json payload = basePayload();
            payload["occurrenceId"] = json::toStd(key);
            payload["type"] = typeText_;
            add(key, at, planName, seedName(reminderField(entry, "seedId")).value_or(in_.practiceName),
                std::move(payload), false, true);
        }
    }

    void legacyOther(const Json& plan) {
        for (const Json& entry : occurrencesOf(plan)) {
            const std::optional<qint64> at = reminderNumber(entry, "scheduledAt");
            if (!at || *at <= in_.now || reminderField(entry, "status") != "PENDING") {
                continue;
            }
            const Json id = reminderField(entry, "occurrenceId").is_null() ? reminderValue(entry, "stepId")
                                                                           : entry["occurrenceId"];
            Json payload = basePayload();
            payload["occurrenceId"] = id;
            payload["type"] = typeText_;
            add(id.is_string() ? json::toQt(id.get<std::string>()) : json::dump(id), *at,
                requireReminderText(plan, "name"), seedName(reminderField(entry, "seedId")).value_or(in_.practiceName),
                std::move(payload), false, false);
        }
    }

    const PracticeReminderInputs& in_;
    std::vector<PracticeReminder> out_;
    std::string typeText_;
    std::string planId_;
    Json basePayload_;
    QHash<QString, QString> bodies_;
};

}  // namespace

std::vector<PracticeReminder> PracticeReminder::build(const PracticeReminderInputs& inputs) {
    ReminderBuilder builder(inputs);
    for (const Json& plan : inputs.plans) {
        builder.plan(plan);
    }
    return builder.take();
}

Json PracticeReminder::toJson() const {
    return Json{{"key", json::toStd(key)}, {"at", at},           {"title", json::toStd(title)},
                {"body", json::toStd(body)}, {"daily", daily}, {"payload", payload}};
}

}  // namespace verdane
