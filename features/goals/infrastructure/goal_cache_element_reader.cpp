#include "features/goals/infrastructure/goal_cache_element_reader.h"

#include "core/network/api/user_api.h"

#include <cstdint>
#include <limits>

namespace verdane {
namespace {

// The keys of the written form, in the order Goal::toJson writes them.
enum class GoalKey : std::uint8_t {
    goalId,
    title,
    description,
    deadline,
    seedIds,
    customSeedIds,
    status,
    createdAt,
    syncedAt,
    lastUpdated,
    completedAt,
    deleted,
    milestones,
    count,
};

std::optional<GoalKey> goalKeyOf(std::string_view key) {
    static constexpr std::string_view names[] = {"goalId",      "title",     "description", "deadline", "seedIds",
                                                 "customSeedIds", "status",  "createdAt",   "syncedAt", "lastUpdated",
                                                 "completedAt", "deleted",   "milestones"};
    static_assert(std::size(names) == std::size_t(GoalKey::count));
    for (std::size_t index = 0; index < std::size(names); ++index) {
        if (names[index] == key) {
            return GoalKey(index);
        }
    }
    return std::nullopt;
}

// Takes the parser's events of one element. Every handler answers false for
// anything outside the written form, which stops the parse; nothing here
// throws for a value Goal::fromJson would refuse, so the caller's fallback is
// the one place that refuses.
class WrittenGoalEvents {
public:
    using Json = verdane::Json;

    bool null() {
        if (depth_ != 1) {
            return false;
        }
        switch (key_) {
            case GoalKey::description:
                goal_.description.reset();
                return true;
            case GoalKey::deadline:
            case GoalKey::syncedAt:
            case GoalKey::lastUpdated:
            case GoalKey::completedAt:
                optionalTime().reset();
                return true;
            // As Goal::fromJson: no custom seeds, not deleted, no milestones.
            case GoalKey::customSeedIds:
            case GoalKey::deleted:
            case GoalKey::milestones:
                return true;
            default:
                return false;
        }
    }

    bool boolean(bool value) {
        if (depth_ != 1 || key_ != GoalKey::deleted) {
            return false;
        }
        goal_.deleted = value;
        return true;
    }

    bool number_integer(Json::number_integer_t value) { return integer(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return integer(Json(value)); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return false; }
    bool binary(Json::binary_t&) { return false; }

    bool string(Json::string_t& value) {
        if (depth_ == 3) {
            MilestoneItem& item = goal_.milestones.back();
            (milestoneKey_ == MilestoneKey::date ? item.date : item.content) = QString::fromStdString(value);
            return true;
        }
        if (depth_ == 2) {
            if (key_ != GoalKey::customSeedIds) {
                return false;
            }
            goal_.customSeedIds.append(QString::fromStdString(value));
            return true;
        }
        if (depth_ != 1) {
            return false;
        }
        switch (key_) {
            case GoalKey::goalId:
                goal_.id = QString::fromStdString(value);
                return true;
            case GoalKey::title:
                goal_.name = QString::fromStdString(value);
                return true;
            case GoalKey::description:
                goal_.description = QString::fromStdString(value);
                return true;
            case GoalKey::status:
                goal_.status = goalStatusFromString(QString::fromStdString(value));
                return true;
            default:
                return false;
        }
    }

    bool start_object(std::size_t) {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        if (depth_ == 2 && key_ == GoalKey::milestones) {
            goal_.milestones.append(MilestoneItem{});
            milestoneSeen_ = 0;
            depth_ = 3;
            return true;
        }
        return false;
    }

    bool key(Json::string_t& name) {
        if (depth_ == 3) {
            if (name == "date") {
                milestoneKey_ = MilestoneKey::date;
            } else if (name == "content") {
                milestoneKey_ = MilestoneKey::content;
            } else {
                return false;
            }
            return mark(milestoneSeen_, unsigned(milestoneKey_));
        }
        const std::optional<GoalKey> known = goalKeyOf(name);
        if (depth_ != 1 || !known) {
            return false;
        }
        key_ = *known;
        return mark(seen_, unsigned(key_));
    }

    bool end_object() {
        if (depth_ == 3) {
            depth_ = 2;
            return milestoneSeen_ == 0b11;
        }
        if (depth_ == 1) {
            depth_ = 0;
            complete_ = seen_ == (1u << unsigned(GoalKey::count)) - 1;
            return complete_;
        }
        return false;
    }

    bool start_array(std::size_t) {
        if (depth_ != 1 || (key_ != GoalKey::seedIds && key_ != GoalKey::customSeedIds && key_ != GoalKey::milestones)) {
            return false;
        }
        depth_ = 2;
        return true;
    }

    bool end_array() {
        if (depth_ != 2) {
            return false;
        }
        depth_ = 1;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    // The goal once the whole element was read in the written form.
    std::optional<Goal> take() && { return complete_ ? std::optional<Goal>(std::move(goal_)) : std::nullopt; }

private:
    enum class MilestoneKey : std::uint8_t { date, content };

    // Marks `bit` seen; false when it was already (a key given twice).
    static bool mark(unsigned& seen, unsigned bit) {
        const unsigned mask = 1u << bit;
        if ((seen & mask) != 0) {
            return false;
        }
        seen |= mask;
        return true;
    }

    std::optional<QDateTime>& optionalTime() {
        switch (key_) {
            case GoalKey::deadline:
                return goal_.deadline;
            case GoalKey::syncedAt:
                return goal_.syncedAt;
            case GoalKey::lastUpdated:
                return goal_.updatedAt;
            default:
                return goal_.completedAt;
        }
    }

    // An integer: a seed id inside "seedIds", or an epoch-ms time, read by the
    // same conversions as Goal::fromJson; one they refuse is left to it.
    bool integer(const Json& value) {
        if (depth_ == 2) {
            if (key_ != GoalKey::seedIds ||
                (value.is_number_unsigned() &&
                 value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))) {
                return false;
            }
            goal_.seedIds.append(int(value.get<qint64>()));
            return true;
        }
        if (depth_ != 1) {
            return false;
        }
        switch (key_) {
            case GoalKey::deadline:
            case GoalKey::syncedAt:
            case GoalKey::lastUpdated:
            case GoalKey::completedAt:
            case GoalKey::createdAt:
                break;
            default:
                return false;
        }
        try {
            QDateTime time = dateTimeFromEpochMillis(value);
            if (key_ == GoalKey::createdAt) {
                goal_.createdAt = std::move(time);
            } else {
                optionalTime() = std::move(time);
            }
            return true;
        } catch (...) {
            return false;
        }
    }

    Goal goal_;
    GoalKey key_ = GoalKey::count;
    MilestoneKey milestoneKey_ = MilestoneKey::date;
    unsigned seen_ = 0;
    unsigned milestoneSeen_ = 0;
    // 0 outside the element, 1 inside it, 2 inside an array value, 3 inside a milestone.
    int depth_ = 0;
    bool complete_ = false;
};

}  // namespace

std::optional<Goal> readWrittenGoal(std::string_view element) {
    WrittenGoalEvents events;
    if (!Json::sax_parse(element.begin(), element.end(), &events)) {
        return std::nullopt;
    }
    return std::move(events).take();
}

}  // namespace verdane
