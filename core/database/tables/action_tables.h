/*
 * Describes five tables at compile time. Each has a row struct for a complete stored row, a
 * companion whose fields can be left unset when writing, and a table struct whose columns tuple
 * ties the members of both to SQL column names. Everything hangs on the action key: commitments
 * and the three link tables refer to actions by action_id with ON DELETE CASCADE. An action
 * therefore has to be stored before the rows that name it, and deleting it takes them along. In
 * SQLite those references only work on connections that have foreign keys switched on.
 */
#pragma once
// The local cache of the user's actions and commitments and the action links.
#include "core/database/table.h"

namespace verdane {

// The values are 0, 1 and 2 in the order written. Stored rows depend on that order, so add new
// enumerators at the end; putting one first would turn a stored 0 into another type.
enum class ActionType { positive, negative, neutral };
template <>
struct EnumTraits<ActionType> {
    static constexpr std::string_view name = "ActionType";
    // Names sit at the index of their enumerator: ActionType::negative is 1 and members[1] is
    // "negative". The compiler does not compare the two lists, so change both together and adjust
    // the array size.
    static constexpr std::array<std::string_view, 3> members{"positive", "negative", "neutral"};
};

// pending must keep the value 0, because the status column below has "0" as its default and would
// otherwise start new commitments in another state.
enum class CommitmentStatus { pending, fulfilled, expired, unfulfilled };
template <>
struct EnumTraits<CommitmentStatus> {
    static constexpr std::string_view name = "CommitmentStatus";
    // Same order as the enumerators, so members[2] names expired.
    static constexpr std::array<std::string_view, 4> members{"pending", "fulfilled", "expired", "unfulfilled"};
};

// ---- actions

struct ActionsTable;
// A full row as read back. The members follow the order of the columns tuple. type and
// commitmentCount have no initializer, so create a row with braces; a plain local declaration
// would leave both indeterminate.
struct ActionEntity {
    using Table = ActionsTable;
    QString actionId;
    QString title;
    OptText description;
    QDateTime timestamp;
    ActionType type;
    OptInt actionRank;
    QString userId;
    // A stored number, which the column definition does not derive from the commitments table.
    // Code that adds or removes commitments has to keep it in step itself.
    qint64 commitmentCount;
    OptText imageNames;
    OptText pluginName;
    OptText pluginContent;
    OptText seedPartnerUserId;
    OptText seedPartnerPermission;
    OptText seedPartner;
    OptInt createdAtMs;
    OptInt syncedAtMs;
    OptText practiceEntryId;
    OptText itemVersionId;
    bool operator==(const ActionEntity&) const = default;
};
// Used for writes. The Value wrapper around an optional type keeps "not given" apart from "given
// as null", a difference the row struct cannot express.
struct ActionsTableCompanion {
    using Table = ActionsTable;
    Value<QString> actionId{};
    Value<QString> title{};
    Value<OptText> description{};
    Value<QDateTime> timestamp{};
    Value<ActionType> type{};
    Value<OptInt> actionRank{};
    Value<QString> userId{};
    Value<qint64> commitmentCount{};
    Value<OptText> imageNames{};
    Value<OptText> pluginName{};
    Value<OptText> pluginContent{};
    Value<OptText> seedPartnerUserId{};
    Value<OptText> seedPartnerPermission{};
    Value<OptText> seedPartner{};
    Value<OptInt> createdAtMs{};
    Value<OptInt> syncedAtMs{};
    Value<OptText> practiceEntryId{};
    Value<OptText> itemVersionId{};
    // Has no entry in the columns tuple and no counterpart in the row struct, since it stands for
    // SQLite's implicit row number and not for a declared column.
    Value<qint64> rowid{};
    // Asks for just the four columns that are neither nullable nor defaulted. timestamp and
    // commitmentCount stay unset so that their defaults apply. Designated initializers must follow
    // declaration order, so moving a companion field can stop this from compiling. A new required
    // column belongs in the parameter list too.
    static ActionsTableCompanion insert(QString actionId, QString title, ActionType type, QString userId) {
        return {.actionId = std::move(actionId), .title = std::move(title), .type = type, .userId = std::move(userId)};
    }
};
struct ActionsTable : Table<ActionsTable, ActionEntity, ActionsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "actions";
    static constexpr std::string_view rowClassName = "ActionEntity";
    static constexpr std::string_view companionClassName = "ActionsTableCompanion";
    // Uses the SQL name, not the C++ member name. The same text appears in the REFERENCES clauses
    // of other tables, so a rename has to be carried through by hand.
    static constexpr std::array<std::string_view, 1> primaryKey{"action_id"};
    using E = ActionEntity;
    using C = ActionsTableCompanion;
    // Each entry joins a row member, the companion member of the same name and a column
    // definition, whose two strings are the SQL name and the member name. An optional member type
    // goes with orNull(): description is OptText and nullable, title is QString and is not.
    // Changing one without the other breaks that match.
    static constexpr auto columns = std::make_tuple(
        column(&E::actionId, &C::actionId, textColumn("action_id", "actionId")),
        column(&E::title, &C::title, textColumn("title", "title").maxLength(255)),
        column(&E::description, &C::description, textColumn("description", "description").orNull()),
        column(&E::timestamp, &C::timestamp, timeColumn("timestamp", "timestamp").defaultNow()),
        column(&E::type, &C::type, enumColumn("type", "type")),
        column(&E::actionRank, &C::actionRank, integerColumn("action_rank", "actionRank").orNull()),
        column(&E::userId, &C::userId, textColumn("user_id", "userId")),
        column(&E::commitmentCount, &C::commitmentCount,
               integerColumn("commitment_count", "commitmentCount").withDefault("0")),
        column(&E::imageNames, &C::imageNames, textColumn("image_names", "imageNames").orNull()),
        column(&E::pluginName, &C::pluginName, textColumn("plugin_name", "pluginName").orNull().maxLength(100)),
        column(&E::pluginContent, &C::pluginContent, textColumn("plugin_content", "pluginContent").orNull()),
        column(&E::seedPartnerUserId, &C::seedPartnerUserId,
               textColumn("seed_partner_user_id", "seedPartnerUserId").orNull()),
        column(&E::seedPartnerPermission, &C::seedPartnerPermission,
               textColumn("seed_partner_permission", "seedPartnerPermission").orNull()),
        column(&E::seedPartner, &C::seedPartner, textColumn("seed_partner", "seedPartner").orNull().maxLength(255)),
        column(&E::createdAtMs, &C::createdAtMs, integerColumn("created_at_ms", "createdAtMs").orNull()),
        column(&E::syncedAtMs, &C::syncedAtMs, integerColumn("synced_at_ms", "syncedAtMs").orNull()),
        column(&E::practiceEntryId, &C::practiceEntryId, textColumn("practice_entry_id", "practiceEntryId").orNull()),
        column(&E::itemVersionId, &C::itemVersionId, textColumn("item_version_id", "itemVersionId").orNull()));
};

// ---- commitments

struct CommitmentsTable;
struct CommitmentEntity {
    using Table = CommitmentsTable;
    QString commitmentId;
    // Null for a commitment that belongs to no action. A null key is not checked by the foreign
    // key, and such a row is not touched when actions are deleted.
    OptText actionId;
    QString content;
    QDateTime timestamp;
    // Stored separately from deadlineMs, and each can be null without the other. The same holds
    // for completedAt and completedAtMs, so a writer has to set both members of a pair if both are
    // to be filled.
    OptTime deadline;
    OptInt timeFrame;
    CommitmentStatus status;
    OptTime completedAt;
    QString userId;
    OptInt createdAtMs;
    OptInt syncedAtMs;
    OptInt deadlineMs;
    OptInt completedAtMs;
    OptText practiceEntryId;
    OptText itemVersionId;
    bool operator==(const CommitmentEntity&) const = default;
};
struct CommitmentsTableCompanion {
    using Table = CommitmentsTable;
    Value<QString> commitmentId{};
    Value<OptText> actionId{};
    Value<QString> content{};
    Value<QDateTime> timestamp{};
    Value<OptTime> deadline{};
    Value<OptInt> timeFrame{};
    Value<CommitmentStatus> status{};
    Value<OptTime> completedAt{};
    Value<QString> userId{};
    Value<OptInt> createdAtMs{};
    Value<OptInt> syncedAtMs{};
    Value<OptInt> deadlineMs{};
    Value<OptInt> completedAtMs{};
    Value<OptText> practiceEntryId{};
    Value<OptText> itemVersionId{};
    Value<qint64> rowid{};
    // Leaves status and timestamp to their column defaults, which gives a pending commitment
    // stamped with the current time. actionId is not asked for because it may be null; set it on
    // the returned companion to attach the commitment to an action.
    static CommitmentsTableCompanion insert(QString commitmentId, QString content, QString userId) {
        return {.commitmentId = std::move(commitmentId), .content = std::move(content), .userId = std::move(userId)};
    }
};
struct CommitmentsTable : Table<CommitmentsTable, CommitmentEntity, CommitmentsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "commitments";
    static constexpr std::string_view rowClassName = "CommitmentEntity";
    static constexpr std::string_view companionClassName = "CommitmentsTableCompanion";
    static constexpr std::array<std::string_view, 1> primaryKey{"commitment_id"};
    using E = CommitmentEntity;
    using C = CommitmentsTableCompanion;
    // The status default "0" is the number behind CommitmentStatus::pending. The reference on
    // action_id is plain SQL text, so the compiler will not notice if the actions table or its key
    // is renamed.
    static constexpr auto columns = std::make_tuple(
        column(&E::commitmentId, &C::commitmentId, textColumn("commitment_id", "commitmentId")),
        column(&E::actionId, &C::actionId,
               textColumn("action_id", "actionId").orNull().with("REFERENCES actions (action_id) ON DELETE CASCADE")),
        column(&E::content, &C::content, textColumn("content", "content").maxLength(255)),
        column(&E::timestamp, &C::timestamp, timeColumn("timestamp", "timestamp").defaultNow()),
        column(&E::deadline, &C::deadline, timeColumn("deadline", "deadline").orNull()),
        column(&E::timeFrame, &C::timeFrame, integerColumn("time_frame", "timeFrame").orNull()),
        column(&E::status, &C::status, enumColumn("status", "status").withDefault("0")),
        column(&E::completedAt, &C::completedAt, timeColumn("completed_at", "completedAt").orNull()),
        column(&E::userId, &C::userId, textColumn("user_id", "userId")),
        column(&E::createdAtMs, &C::createdAtMs, integerColumn("created_at_ms", "createdAtMs").orNull()),
        column(&E::syncedAtMs, &C::syncedAtMs, integerColumn("synced_at_ms", "syncedAtMs").orNull()),
        column(&E::deadlineMs, &C::deadlineMs, integerColumn("deadline_ms", "deadlineMs").orNull()),
        column(&E::completedAtMs, &C::completedAtMs, integerColumn("completed_at_ms", "completedAtMs").orNull()),
        column(&E::practiceEntryId, &C::practiceEntryId, textColumn("practice_entry_id", "practiceEntryId").orNull()),
        column(&E::itemVersionId, &C::itemVersionId, textColumn("item_version_id", "itemVersionId").orNull()));
};

// ---- action_seeds

struct ActionSeedsTable;
struct ActionSeedEntity {
    using Table = ActionSeedsTable;
    QString actionId;
    qint64 seedId;
    bool operator==(const ActionSeedEntity&) const = default;
};
// Has no insert() helper, so callers fill in the fields themselves. Both ids are needed, as
// neither column is nullable or has a default.
struct ActionSeedsTableCompanion {
    using Table = ActionSeedsTable;
    Value<QString> actionId{};
    Value<qint64> seedId{};
    Value<qint64> rowid{};
};
struct ActionSeedsTable : Table<ActionSeedsTable, ActionSeedEntity, ActionSeedsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "action_seeds";
    static constexpr std::string_view rowClassName = "ActionSeedEntity";
    static constexpr std::string_view companionClassName = "ActionSeedsTableCompanion";
    // The key covers both columns together: ("a1", 3) and ("a1", 4) can coexist, but a second
    // ("a1", 3) is a conflict.
    static constexpr std::array<std::string_view, 2> primaryKey{"action_id", "seed_id"};
    using E = ActionSeedEntity;
    using C = ActionSeedsTableCompanion;
    // Deleting either the action or the seed removes the link and leaves the other end in place.
    static constexpr auto columns = std::make_tuple(
        column(&E::actionId, &C::actionId,
               textColumn("action_id", "actionId").with("REFERENCES actions (action_id) ON DELETE CASCADE")),
        column(&E::seedId, &C::seedId,
               integerColumn("seed_id", "seedId").with("REFERENCES seeds (id) ON DELETE CASCADE")));
};

// ---- action_custom_seeds

struct ActionCustomSeedsTable;
// Custom seeds have text keys while predefined seeds have integer ones, which is why the two kinds
// of link cannot share one table.
struct ActionCustomSeedEntity {
    using Table = ActionCustomSeedsTable;
    QString actionId;
    QString customSeedId;
    bool operator==(const ActionCustomSeedEntity&) const = default;
};
struct ActionCustomSeedsTableCompanion {
    using Table = ActionCustomSeedsTable;
    Value<QString> actionId{};
    Value<QString> customSeedId{};
    Value<qint64> rowid{};
};
struct ActionCustomSeedsTable : Table<ActionCustomSeedsTable, ActionCustomSeedEntity, ActionCustomSeedsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "action_custom_seeds";
    static constexpr std::string_view rowClassName = "ActionCustomSeedEntity";
    static constexpr std::string_view companionClassName = "ActionCustomSeedsTableCompanion";
    static constexpr std::array<std::string_view, 2> primaryKey{"action_id", "custom_seed_id"};
    using E = ActionCustomSeedEntity;
    using C = ActionCustomSeedsTableCompanion;
    // The referenced column is called seed_id in custom_seeds but custom_seed_id here, so the two
    // names in this clause differ on purpose of the schema.
    static constexpr auto columns = std::make_tuple(
        column(&E::actionId, &C::actionId,
               textColumn("action_id", "actionId").with("REFERENCES actions (action_id) ON DELETE CASCADE")),
        column(
            &E::customSeedId, &C::customSeedId,
            textColumn("custom_seed_id", "customSeedId").with("REFERENCES custom_seeds (seed_id) ON DELETE CASCADE")));
};

// ---- action_goals

struct ActionGoalsTable;
struct ActionGoalEntity {
    using Table = ActionGoalsTable;
    QString actionId;
    QString goalId;
    bool operator==(const ActionGoalEntity&) const = default;
};
struct ActionGoalsTableCompanion {
    using Table = ActionGoalsTable;
    Value<QString> actionId{};
    Value<QString> goalId{};
    Value<qint64> rowid{};
};
struct ActionGoalsTable : Table<ActionGoalsTable, ActionGoalEntity, ActionGoalsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "action_goals";
    static constexpr std::string_view rowClassName = "ActionGoalEntity";
    static constexpr std::string_view companionClassName = "ActionGoalsTableCompanion";
    // One action can be linked to several goals and one goal to several actions, but each pair is
    // stored once.
    static constexpr std::array<std::string_view, 2> primaryKey{"action_id", "goal_id"};
    using E = ActionGoalEntity;
    using C = ActionGoalsTableCompanion;
    // Both references cascade, so a link never outlives its action or its goal while foreign keys
    // are enforced. Store both of those rows before the link.
    static constexpr auto columns = std::make_tuple(
        column(&E::actionId, &C::actionId,
               textColumn("action_id", "actionId").with("REFERENCES actions (action_id) ON DELETE CASCADE")),
        column(&E::goalId, &C::goalId,
               textColumn("goal_id", "goalId").with("REFERENCES goals (goal_id) ON DELETE CASCADE")));
};

}  // namespace verdane
