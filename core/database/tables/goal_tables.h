/*
 * Describes the goal side of the schema with row and table structs alone. Two tables, custom seeds
 * and goals, belong to a user; the other four hang on a goal, as links to seeds, growth entries or
 * earlier states. Deletes run down this chain: removing a user removes the goals and custom seeds,
 * and removing a goal removes its links, logs and history. Rows have to be created in the opposite
 * order, parents first.
 */
#pragma once
// Goals and the user's own seeds. Part of every file's schema; no feature
// reads or writes them, so they have no companions.
#include "core/database/table.h"

namespace verdane {

// Named apart from the goal feature's GoalStatus; still stored and printed as "GoalStatus".
enum class GoalRowStatus { inProgress, completed, overdue, abandoned };
// Ties the stored name to the enum. The name differs from the C++ type, so do not derive one from
// the other.
template <>
struct EnumTraits<GoalRowStatus> {
    static constexpr std::string_view name = "GoalStatus";
    // Ordered by enumerator value, so members[3] is the name of abandoned. inProgress has to stay
    // first, since the goals table uses "0" as its status default.
    static constexpr std::array<std::string_view, 4> members{"inProgress", "completed", "overdue", "abandoned"};
};

// Shared by the four tables below that belong to a goal, so they all follow the same delete rule.
// It spells out the table and key names of GoalsTable and has to change with them.
inline constexpr std::string_view referencesGoal = "REFERENCES goals (goal_id) ON DELETE CASCADE";

// ---- custom_seeds

struct CustomSeedsTable;
struct CustomSeedEntity {
    using Table = CustomSeedsTable;
    QString seedId;
    QString userId;
    QString positiveName;
    OptText negativeName;
    QDateTime createdAt;
    bool operator==(const CustomSeedEntity&) const = default;
};
// Passes no companion type to the base, and so the entries below use the form of column() that
// takes just a row member and a definition.
struct CustomSeedsTable : Table<CustomSeedsTable, CustomSeedEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "custom_seeds";
    static constexpr std::string_view rowClassName = "CustomSeedEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"seed_id"};
    using E = CustomSeedEntity;
    // The 36-character length of seed_id is repeated on custom_seed_id in goal_custom_seeds; the
    // two must agree or no link could match a seed. Deleting a user removes the custom seeds and,
    // through their own references, the links to them.
    static constexpr auto columns = std::make_tuple(
        column(&E::seedId, textColumn("seed_id", "seedId").exactLength(36)),
        column(&E::userId,
               textColumn("user_id", "userId").exactLength(36).with("REFERENCES users (user_id) ON DELETE CASCADE")),
        column(&E::positiveName, textColumn("positive_name", "positiveName").maxLength(255)),
        column(&E::negativeName, textColumn("negative_name", "negativeName").orNull().maxLength(255)),
        column(&E::createdAt, timeColumn("created_at", "createdAt").defaultNow()));
};

// ---- goals

struct GoalsTable;
// status, deleted and growthValue have no initializer here. The defaults in the table definition
// apply to stored rows, not to a row struct built in C++.
struct GoalEntity {
    using Table = GoalsTable;
    QString goalId;
    QString title;
    OptText description;
    OptTime deadline;
    QDateTime createdAt;
    GoalRowStatus status;
    QDateTime lastUpdated;
    // An ordinary flag in the row. Setting it does not trigger ON DELETE CASCADE, so links, logs
    // and history stay until the row itself is removed.
    bool deleted;
    QString userId;
    qint64 growthValue;
    OptText milestones;
    bool operator==(const GoalEntity&) const = default;
};
struct GoalsTable : Table<GoalsTable, GoalEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "goals";
    static constexpr std::string_view rowClassName = "GoalEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"goal_id"};
    using E = GoalEntity;
    // The three "0" defaults mean inProgress, not deleted and no growth. last_updated gets the
    // current time only when the row is created without one; a later update has to write it
    // explicitly.
    static constexpr auto columns = std::make_tuple(
        column(&E::goalId, textColumn("goal_id", "goalId").exactLength(36)),
        column(&E::title, textColumn("title", "title").maxLength(255)),
        column(&E::description, textColumn("description", "description").orNull().maxLength(255)),
        column(&E::deadline, timeColumn("deadline", "deadline").orNull()),
        column(&E::createdAt, timeColumn("created_at", "createdAt").defaultNow()),
        column(&E::status, enumColumn("status", "status").withDefault("0")),
        column(&E::lastUpdated, timeColumn("last_updated", "lastUpdated").defaultNow()),
        column(&E::deleted, boolColumn("deleted", "deleted").withDefault("0")),
        column(&E::userId,
               textColumn("user_id", "userId").exactLength(36).with("REFERENCES users (user_id) ON DELETE CASCADE")),
        column(&E::growthValue, integerColumn("growth_value", "growthValue").withDefault("0")),
        column(&E::milestones, textColumn("milestones", "milestones").orNull()));
};

// ---- goal_seeds

struct GoalSeedsTable;
struct GoalSeedEntity {
    using Table = GoalSeedsTable;
    QString goalId;
    qint64 seedId;
    bool operator==(const GoalSeedEntity&) const = default;
};
struct GoalSeedsTable : Table<GoalSeedsTable, GoalSeedEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "goal_seeds";
    static constexpr std::string_view rowClassName = "GoalSeedEntity";
    // A goal can have many seeds and a seed many goals, with each pair stored once.
    static constexpr std::array<std::string_view, 2> primaryKey{"goal_id", "seed_id"};
    using E = GoalSeedEntity;
    static constexpr auto columns = std::make_tuple(
        column(&E::goalId, textColumn("goal_id", "goalId").exactLength(36).with(referencesGoal)),
        column(&E::seedId, integerColumn("seed_id", "seedId").with("REFERENCES seeds (id) ON DELETE CASCADE")));
};

// ---- goal_custom_seeds

struct GoalCustomSeedsTable;
struct GoalCustomSeedEntity {
    using Table = GoalCustomSeedsTable;
    QString goalId;
    QString customSeedId;
    bool operator==(const GoalCustomSeedEntity&) const = default;
};
// Kept apart from goal_seeds because custom seeds are identified by text and predefined ones by an
// integer.
struct GoalCustomSeedsTable : Table<GoalCustomSeedsTable, GoalCustomSeedEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "goal_custom_seeds";
    static constexpr std::string_view rowClassName = "GoalCustomSeedEntity";
    static constexpr std::array<std::string_view, 2> primaryKey{"goal_id", "custom_seed_id"};
    using E = GoalCustomSeedEntity;
    // A link disappears with its goal or its custom seed, whichever is deleted first.
    static constexpr auto columns =
        std::make_tuple(column(&E::goalId, textColumn("goal_id", "goalId").exactLength(36).with(referencesGoal)),
                        column(&E::customSeedId, textColumn("custom_seed_id", "customSeedId")
                                                     .exactLength(36)
                                                     .with("REFERENCES custom_seeds (seed_id) ON DELETE CASCADE")));
};

// ---- goal_growth_logs

struct GoalGrowthLogsTable;
struct GoalGrowthLogEntity {
    using Table = GoalGrowthLogsTable;
    qint64 logId;
    QString goalId;
    // Has to stay nullable, because deleting the action sets this column to null instead of
    // removing the log entry.
    OptText actionId;
    // Signed, so an entry can record a loss as well as a gain. There is no default, and a writer
    // must always supply it.
    qint64 changeAmount;
    QDateTime recordedAt;
    bool operator==(const GoalGrowthLogEntity&) const = default;
};
struct GoalGrowthLogsTable : Table<GoalGrowthLogsTable, GoalGrowthLogEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "goal_growth_logs";
    static constexpr std::string_view rowClassName = "GoalGrowthLogEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"log_id"};
    using E = GoalGrowthLogEntity;
    // The two references act differently: a deleted goal takes its log entries with it, while a
    // deleted action leaves them and only clears action_id. The recorded amounts of a goal
    // therefore survive the removal of the actions behind them.
    static constexpr auto columns = std::make_tuple(
        column(&E::logId, integerColumn("log_id", "logId").with("PRIMARY KEY AUTOINCREMENT")),
        column(&E::goalId, textColumn("goal_id", "goalId").exactLength(36).with(referencesGoal)),
        column(&E::actionId,
               textColumn("action_id", "actionId").orNull().with("REFERENCES actions (action_id) ON DELETE SET NULL")),
        column(&E::changeAmount, integerColumn("change_amount", "changeAmount")),
        column(&E::recordedAt, timeColumn("recorded_at", "recordedAt").defaultNow()));
};

// ---- goal_history

struct GoalHistoryTable;
// Repeats the title, description, deadline, status, growth value and milestones of a goal. It has
// its own historyId, so one goal can have any number of these rows.
struct GoalHistoryEntity {
    using Table = GoalHistoryTable;
    qint64 historyId;
    QString goalId;
    QString title;
    OptText description;
    OptTime deadline;
    GoalRowStatus status;
    qint64 growthValue;
    OptText milestones;
    QDateTime modifiedAt;
    bool operator==(const GoalHistoryEntity&) const = default;
};
struct GoalHistoryTable : Table<GoalHistoryTable, GoalHistoryEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "goal_history";
    static constexpr std::string_view rowClassName = "GoalHistoryEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"history_id"};
    using E = GoalHistoryEntity;
    // Unlike in goals, status has no default here, so the state being recorded must be given
    // explicitly and cannot silently become inProgress. The length limits on title and description
    // match those in goals, so values that fit there fit here too; change them together.
    static constexpr auto columns = std::make_tuple(
        column(&E::historyId, integerColumn("history_id", "historyId").with("PRIMARY KEY AUTOINCREMENT")),
        column(&E::goalId, textColumn("goal_id", "goalId").exactLength(36).with(referencesGoal)),
        column(&E::title, textColumn("title", "title").maxLength(255)),
        column(&E::description, textColumn("description", "description").orNull().maxLength(255)),
        column(&E::deadline, timeColumn("deadline", "deadline").orNull()),
        column(&E::status, enumColumn("status", "status")),
        column(&E::growthValue, integerColumn("growth_value", "growthValue").withDefault("0")),
        column(&E::milestones, textColumn("milestones", "milestones").orNull()),
        column(&E::modifiedAt, timeColumn("modified_at", "modifiedAt").defaultNow()));
};

}  // namespace verdane
