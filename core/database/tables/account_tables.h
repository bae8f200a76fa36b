/*
 * Ties five row structs to their SQL columns. Each table struct supplies a name, a key and a
 * column tuple, from which the Table base derives the TableInfo behind CREATE TABLE and the
 * mapping from result columns to fields. Profiles and both ledgers hang off users by user_id and
 * go when their user is deleted, while action_balance hangs off actions in the same way. SQLite
 * carries out these cascades only on a connection that has foreign keys switched on.
 */
#pragma once
// The account record, its profile and ledgers. Part of every file's schema;
// no feature reads or writes them, so they have no companions.
#include "core/database/table.h"

namespace verdane {

// Enum columns are INTEGER and the JSON form uses the index, so the order matters: male is 0,
// female is 1. Add new members at the end.
enum class Gender { male, female };
// The names stand in enumerator order, so members[1] is "female"; change the array together with
// the enum.
template <>
struct EnumTraits<Gender> {
    static constexpr std::string_view name = "Gender";
    static constexpr std::array<std::string_view, 2> members{"male", "female"};
};

// By index: earn is 0, spend is 1, adminAdjust is 2.
enum class BalanceChangeType { earn, spend, adminAdjust };
template <>
struct EnumTraits<BalanceChangeType> {
    static constexpr std::string_view name = "BalanceChangeType";
    static constexpr std::array<std::string_view, 3> members{"earn", "spend", "adminAdjust"};
};

// Added to a column as its constraint, after NOT NULL and any default. SQLite needs the target of
// a reference to be a primary key or unique, which user_id is in users.
inline constexpr std::string_view referencesUser = "REFERENCES users (user_id) ON DELETE CASCADE";
inline constexpr std::string_view referencesAction = "REFERENCES actions (action_id) ON DELETE CASCADE";

// ---- users

struct UsersTable;
// Table builds a row as Row{...} with the values in tuple order, so the fields must stand in the
// same order as the columns below. Swapping two fields of one type, such as phoneNumber and
// password, would still compile but fill each with the other's value. Fields that can be empty use
// the optional types and pair with orNull() columns.
struct UserEntity {
    using Table = UsersTable;
    QString userId;
    QString phoneNumber;
    QString password;
    OptText username;
    qint64 vipLevel;
    OptTime vipExpireTime;
    double balance;
    OptText avatarName;
    OptText refreshToken;
    OptTime lastSyncTime;
    QDateTime createdAt;
    // Compares every field, including password and refreshToken.
    bool operator==(const UserEntity&) const = default;
};
// The inherited constructor is what lets alias() build this type under another name.
struct UsersTable : Table<UsersTable, UserEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "users";
    static constexpr std::string_view rowClassName = "UserEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"user_id"};
    using E = UserEntity;
    // An insert must supply user_id, phone_number and password; the rest are nullable or have a
    // default. The two hidden() columns hold credentials: a column flagged secret is left out of
    // toJson() and toPrintable(), though qHash() still combines it.
    static constexpr auto columns = std::make_tuple(
        column(&E::userId, textColumn("user_id", "userId").exactLength(36)),
        column(&E::phoneNumber, textColumn("phone_number", "phoneNumber").maxLength(255).with("UNIQUE")),
        column(&E::password, textColumn("password", "password").maxLength(255).hidden()),
        column(&E::username, textColumn("username", "username").orNull().maxLength(255)),
        column(&E::vipLevel, integerColumn("vip_level", "vipLevel").withDefault("0")),
        column(&E::vipExpireTime, timeColumn("vip_expire_time", "vipExpireTime").orNull()),
        column(&E::balance, realColumn("balance", "balance").withDefault("0.0")),
        column(&E::avatarName, textColumn("avatar_name", "avatarName").orNull().maxLength(500)),
        column(&E::refreshToken, textColumn("refresh_token", "refreshToken").orNull().maxLength(255).hidden()),
        column(&E::lastSyncTime, timeColumn("last_sync_time", "lastSyncTime").orNull()),
        column(&E::createdAt, timeColumn("created_at", "createdAt").defaultNow()));
};

// ---- user_profiles

struct UserProfilesTable;
// The user's id is both primary key and foreign key here, so a user has at most one profile, and
// the user's row must exist first where foreign keys are enforced.
struct UserProfileEntity {
    using Table = UserProfilesTable;
    QString userId;
    OptText email;
    // Has the same length rule as a user id but no REFERENCES clause, so it may name a user who is
    // not in the table and is kept when that user is deleted.
    OptText inviterId;
    OptText bio;
    OptTime birthDate;
    std::optional<Gender> gender;
    OptText location;
    OptText occupation;
    qint64 credits;
    qint64 referralCreditsTotal;
    OptText preferences;
    OptText privacySettings;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool operator==(const UserProfileEntity&) const = default;
};
struct UserProfilesTable : Table<UserProfilesTable, UserProfileEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "user_profiles";
    static constexpr std::string_view rowClassName = "UserProfileEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"user_id"};
    using E = UserProfileEntity;
    // A default is applied only on insert. An UPDATE that should move updated_at has to set it
    // explicitly.
    static constexpr auto columns =
        std::make_tuple(column(&E::userId, textColumn("user_id", "userId").exactLength(36).with(referencesUser)),
                        column(&E::email, textColumn("email", "email").orNull().maxLength(255)),
                        column(&E::inviterId, textColumn("inviter_id", "inviterId").orNull().exactLength(36)),
                        column(&E::bio, textColumn("bio", "bio").orNull()),
                        column(&E::birthDate, timeColumn("birth_date", "birthDate").orNull()),
                        column(&E::gender, enumColumn("gender", "gender").orNull()),
                        column(&E::location, textColumn("location", "location").orNull().maxLength(200)),
                        column(&E::occupation, textColumn("occupation", "occupation").orNull().maxLength(100)),
                        column(&E::credits, integerColumn("credits", "credits").withDefault("0")),
                        column(&E::referralCreditsTotal,
                               integerColumn("referral_credits_total", "referralCreditsTotal").withDefault("0")),
                        column(&E::preferences, textColumn("preferences", "preferences").orNull()),
                        column(&E::privacySettings, textColumn("privacy_settings", "privacySettings").orNull()),
                        column(&E::createdAt, timeColumn("created_at", "createdAt").defaultNow()),
                        column(&E::updatedAt, timeColumn("updated_at", "updatedAt").defaultNow()));
};

// ---- balance_logs

struct BalanceLogsTable;
// The writer supplies the amount and both balances; the schema ties them together by no
// constraint.
struct BalanceLogEntity {
    using Table = BalanceLogsTable;
    qint64 logId;
    QString userId;
    BalanceChangeType changeType;
    double amount;
    double balanceBefore;
    double balanceAfter;
    OptText description;
    QDateTime createdAt;
    bool operator==(const BalanceLogEntity&) const = default;
};
struct BalanceLogsTable : Table<BalanceLogsTable, BalanceLogEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "balance_logs";
    static constexpr std::string_view rowClassName = "BalanceLogEntity";
    // Names the key for readers of primaryKey(); the SQL takes it from the log_id column's own
    // constraint instead.
    static constexpr std::array<std::string_view, 1> primaryKey{"log_id"};
    using E = BalanceLogEntity;
    // AUTOINCREMENT keeps SQLite from reusing the id of a deleted entry. Since log_id is NOT NULL,
    // valuesOf() always includes the row's logId; to let SQLite choose the id, build the write
    // with TableInfo::values() and leave log_id out.
    static constexpr auto columns =
        std::make_tuple(column(&E::logId, integerColumn("log_id", "logId").with("PRIMARY KEY AUTOINCREMENT")),
                        column(&E::userId, textColumn("user_id", "userId").exactLength(36).with(referencesUser)),
                        column(&E::changeType, enumColumn("change_type", "changeType")),
                        column(&E::amount, realColumn("amount", "amount")),
                        column(&E::balanceBefore, realColumn("balance_before", "balanceBefore")),
                        column(&E::balanceAfter, realColumn("balance_after", "balanceAfter")),
                        column(&E::description, textColumn("description", "description").orNull().maxLength(500)),
                        column(&E::createdAt, timeColumn("created_at", "createdAt").defaultNow()));
};

// ---- credits_logs

struct CreditsLogsTable;
// Amounts are whole numbers here, unlike the doubles of BalanceLogEntity, and changeType is free
// text rather than an enum, so validate() checks its length.
struct CreditsLogEntity {
    using Table = CreditsLogsTable;
    qint64 logId;
    QString userId;
    qint64 changeAmount;
    qint64 creditsBefore;
    qint64 creditsAfter;
    QString changeType;
    OptText description;
    OptText referenceId;
    QDateTime createdAt;
    bool operator==(const CreditsLogEntity&) const = default;
};
struct CreditsLogsTable : Table<CreditsLogsTable, CreditsLogEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "credits_logs";
    static constexpr std::string_view rowClassName = "CreditsLogEntity";
    static constexpr std::array<std::string_view, 1> primaryKey{"log_id"};
    using E = CreditsLogEntity;
    // change_amount, credits_before and credits_after are integers but not the key, so an insert
    // must give them, along with user_id and change_type. reference_id has no REFERENCES clause,
    // so deleting what it names leaves the entry in place.
    static constexpr auto columns =
        std::make_tuple(column(&E::logId, integerColumn("log_id", "logId").with("PRIMARY KEY AUTOINCREMENT")),
                        column(&E::userId, textColumn("user_id", "userId").exactLength(36).with(referencesUser)),
                        column(&E::changeAmount, integerColumn("change_amount", "changeAmount")),
                        column(&E::creditsBefore, integerColumn("credits_before", "creditsBefore")),
                        column(&E::creditsAfter, integerColumn("credits_after", "creditsAfter")),
                        column(&E::changeType, textColumn("change_type", "changeType").maxLength(50)),
                        column(&E::description, textColumn("description", "description").orNull().maxLength(500)),
                        column(&E::referenceId, textColumn("reference_id", "referenceId").orNull().exactLength(36)),
                        column(&E::createdAt, timeColumn("created_at", "createdAt").defaultNow()));
};

// ---- action_balance

struct ActionBalanceTable;
// One pair of actions. An action may appear in many pairs, and deleting either side removes the
// pair through the cascade.
struct ActionBalanceEntity {
    using Table = ActionBalanceTable;
    QString negativeActionId;
    QString positiveActionId;
    bool operator==(const ActionBalanceEntity&) const = default;
};
struct ActionBalanceTable : Table<ActionBalanceTable, ActionBalanceEntity> {
    using Table::Table;
    static constexpr std::string_view tableName = "action_balance";
    static constexpr std::string_view rowClassName = "ActionBalanceEntity";
    // The key covers both columns, so a pair is stored once, but (a, b) and (b, a) are different
    // rows. With negative_action_id first, the key's index also serves lookups by that column
    // alone.
    static constexpr std::array<std::string_view, 2> primaryKey{"negative_action_id", "positive_action_id"};
    using E = ActionBalanceEntity;
    // Neither column has a length bound, so validate() only checks that an insert gives both.
    static constexpr auto columns = std::make_tuple(
        column(&E::negativeActionId, textColumn("negative_action_id", "negativeActionId").with(referencesAction)),
        column(&E::positiveActionId, textColumn("positive_action_id", "positiveActionId").with(referencesAction)));
};

}  // namespace verdane
