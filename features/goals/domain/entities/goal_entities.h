#pragma once
// The values of the goals-and-seeds feature and their JSON forms. The same
// forms are the wire format of the goal and custom-seed calls, the stored form
// of the per-user caches and the payload of queued goal drafts, so every
// reader accepts everything its writer produces.
#include "core/error/platform_errors.h"
#include "core/json/json.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

// A JSON value of the wrong kind for a key that must hold a text, a boolean,
// an array or an object: a program error, not a format error.
class JsonTypeError : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("TypeError: ") + message(); }
};

enum class GoalStatus { inProgress, completed, deleted };

// "IN_PROGRESS", "COMPLETED", "DELETED"; any other text reads as inProgress.
GoalStatus goalStatusFromString(QAnyStringView text);
QString goalStatusToString(GoalStatus status);
QString goalStatusName(GoalStatus status);

struct MilestoneItem {
    // The milestone dialog writes the local day as "yyyy-MM-dd"; any text is read.
    QString date;
    QString content;

    static MilestoneItem fromJson(const Json& object);
    Json toJson() const;
    QString toString() const;
    bool operator==(const MilestoneItem&) const = default;
};

// Milestones as an array of objects or as JSON text holding one; anything
// unreadable (one bad element included) gives no milestones at all.
QList<MilestoneItem> parseMilestones(const Json& value);
Json milestonesToJson(const QList<MilestoneItem>& milestones);

struct Goal {
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> deadline;
    QList<int> seedIds;
    QStringList customSeedIds;
    GoalStatus status = GoalStatus::inProgress;
    QDateTime createdAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> completedAt;
    bool deleted = false;
    QList<MilestoneItem> milestones;

    // Keys "goalId", "title" and "lastUpdated" name the id, the name and the update time.
    static Goal fromJson(const Json& object);
    // All thirteen keys, nulls included.
    Json toJson() const;
    QString toString() const;
    bool operator==(const Goal&) const = default;
};

// The deadline is a picked calendar day: it runs to the end of that local day.
QDateTime goalDeadlineEnd(const QDateTime& deadline);
// In progress, not deleted, and the whole deadline day has passed at `now`.
bool isGoalOverdue(const Goal& goal, const QDateTime& now);

// One of the ten predefined seeds.
struct Seed {
    int id = 0;
    QString name;
    QString description;
    int sortOrder = 0;

    Json toJson() const;
    QString toString() const;
    bool operator==(const Seed&) const = default;
};

// The ten predefined seeds, in order of id.
const QList<Seed>& predefinedSeeds();

struct CustomSeed {
    QString id;
    QString positiveName;
    std::optional<QString> negativeName;
    std::optional<QDateTime> createdAt;

    static CustomSeed fromJson(const Json& object);
    Json toJson() const;
    QString toString() const;
    bool operator==(const CustomSeed&) const = default;
};

// The body of a goal creation and the stored form of a queued goal draft.
struct CreateGoalRequest {
    // A client-made id (UUID v4) when the goal is made offline.
    std::optional<QString> goalId;
    std::optional<QDateTime> createdAt;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> deadline;
    QList<int> seedIds;
    QStringList customSeedIds;
    QList<MilestoneItem> milestones;

    // "status" is the one key of a goal that this reader ignores.
    static CreateGoalRequest fromJson(const Json& object);
    // "goalId" and "createdAt" only when present.
    Json toJson() const;
    QString toString() const;
    bool operator==(const CreateGoalRequest&) const = default;
};

// The body of a goal update. A field left empty is not sent and stays as the
// service holds it, so completing a goal or saving its milestones never wipes
// the rest. The description and the deadline can also be cleared: their inner
// value empty is sent as null.
struct UpdateGoalRequest {
    QString id;
    std::optional<QString> name;
    std::optional<std::optional<QString>> description;
    std::optional<std::optional<QDateTime>> deadline;
    std::optional<QList<int>> seedIds;
    std::optional<QStringList> customSeedIds;
    std::optional<GoalStatus> status;
    std::optional<QList<MilestoneItem>> milestones;

    // "goalId" and the keys of the fields given, in the order of the fields; a
    // description that is blank is a cleared one.
    Json toJson() const;
    QString toString() const;
    bool operator==(const UpdateGoalRequest&) const = default;
};

// The data object of one page of "/goals/all".
struct GoalsPageData {
    QList<Goal> goals;
    qint64 currentPage = 0;
    qint64 totalPages = 0;
    qint64 totalItems = 0;

    static GoalsPageData fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const GoalsPageData&) const = default;
};

// One page as the service layer hands it to the repository.
struct GoalsPageResponse {
    QList<Goal> goals;
    qint64 currentPage = 0;
    qint64 totalPages = 0;
    qint64 totalItems = 0;

    Json toJson() const;
    bool operator==(const GoalsPageResponse&) const = default;
};

// The goal calls' envelope: "code" an integer and "message" a text, "data" as it came.
struct GoalApiResponse {
    qint64 code = 0;
    QString message;
    Json data;

    static GoalApiResponse fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const GoalApiResponse&) const = default;
};

}  // namespace verdane
