#pragma once
// The one in-memory form of an action record and of a commitment, in every
// layer: read from the service's JSON, rebuilt from cache rows, kept in the
// controller's state and shown by the home page. Reading is lenient where a
// value arrives in more than one shape (ids as numbers or texts, legacy keys
// of nested commitments, plugin content as an object or as JSON text) and
// strict where a record is unusable without it.
//
// The database's row structs of the same names live in namespace verdane;
// these values live in verdane::domain. The enumerations are shared: the
// cache stores them by position.
#include "core/database/tables/action_tables.h"
#include "core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <string_view>

namespace verdane::json_text {
class ObjectFields;
}

namespace verdane::domain {

using verdane::ActionType;
using verdane::CommitmentStatus;

// "POSITIVE", "NEGATIVE", "NEUTRAL".
QString actionTypeJsonValue(ActionType type);
// Matched without regard to case; any other text is positive.
ActionType actionTypeFromJsonValue(const QString& value);
// "PENDING", "FULFILLED", "EXPIRED", "UNFULFILLED".
QString commitmentStatusJsonValue(CommitmentStatus status);
// Matched without regard to case; any other text is pending.
CommitmentStatus commitmentStatusFromJsonValue(const QString& value);

struct CommitmentEntity {
    QString id;
    // Absent for an independent commitment.
    std::optional<QString> actionId;
    QString userId;
    QString content;
    QDateTime timestamp;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QString> practiceEntryId;
    std::optional<QString> itemVersionId;
    std::optional<QDateTime> deadline;
    // Minutes.
    qint64 timeFrame = 0;
    CommitmentStatus status = CommitmentStatus::pending;
    std::optional<QDateTime> completedAt;

    // Throws ArgumentError, FormatException, TypeError or DataFormatException for an unusable record.
    static CommitmentEntity fromJson(const Json& json);
    // The same record read from the members of its text under fieldKeys().
    static CommitmentEntity fromFields(const json_text::ObjectFields& fields);
    // Every key the readers look at.
    static std::span<const std::string_view> fieldKeys();
    // All 13 keys in declaration order; absent values as null.
    Json toJson() const;
    QString toString() const;
    bool operator==(const CommitmentEntity& other) const = default;
};

struct ActionEntity {
    QString id;
    QString userId;
    QString title;
    std::optional<QString> description;
    QDateTime timestamp;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QString> practiceEntryId;
    std::optional<QString> itemVersionId;
    QStringList localImagePaths;
    ActionType type = ActionType::positive;
    // 1, 2, 3, 4 stand for the grades S, A, B, C.
    std::optional<qint64> actionRank;
    QList<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    QStringList imageNames;
    std::optional<QString> pluginName;
    // Always a JSON object when present.
    std::optional<Json> pluginContent;
    qint64 commitmentCount = 0;
    QList<CommitmentEntity> commitments;
    std::optional<QString> seedPartnerUserId;
    std::optional<QString> seedPartnerPermission;
    std::optional<QString> seedPartner;
    std::optional<QString> content;
    QStringList imageUrls;

    // Throws ArgumentError, FormatException, TypeError or DataFormatException for an unusable record.
    static ActionEntity fromJson(const Json& json);
    // The same record read from the members of its text under fieldKeys().
    static ActionEntity fromFields(const json_text::ObjectFields& fields);
    // Every key the readers look at.
    static std::span<const std::string_view> fieldKeys();
    // All 25 keys in declaration order; absent values as null, plugin content as an object.
    Json toJson() const;
    QString toString() const;
    bool operator==(const ActionEntity& other) const = default;

    // A changed copy: action.copyWith([](ActionEntity& a) { a.title = ...; }).
    template <typename Edit>
    ActionEntity copyWith(Edit edit) const {
        ActionEntity copy = *this;
        edit(copy);
        return copy;
    }

    // The title, then a line feed and the description when there is one.
    QString fullContent() const;
    const CommitmentEntity* firstCommitment() const { return commitments.isEmpty() ? nullptr : &commitments.front(); }
};

// Plugin content given as an object or as the JSON text of one; anything else is absent. Never throws.
std::optional<Json> parsePluginContent(const Json& value);

size_t qHash(const CommitmentEntity& commitment, size_t seed = 0);
size_t qHash(const ActionEntity& action, size_t seed = 0);

}  // namespace verdane::domain
