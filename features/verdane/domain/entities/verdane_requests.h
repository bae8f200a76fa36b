#pragma once
// The bodies the client sends to create or change records and the values it
// gets back. Create requests leave out the keys the client has not decided
// yet; their readers are strict, since they read only what the client wrote
// itself (stored offline drafts).
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane::domain {

struct CreateActionRequest {
    // Images still on this device; never sent.
    QStringList localImagePaths;
    std::optional<QString> actionId;
    std::optional<QDateTime> createdAt;
    QString title;
    std::optional<QString> description;
    ActionType type = ActionType::positive;
    std::optional<qint64> actionRank;
    QList<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    QStringList imageNames;
    std::optional<QString> pluginName;
    std::optional<Json> pluginContent;
    std::optional<QString> seedPartnerUserId;
    std::optional<QString> seedPartnerPermission;
    std::optional<QString> seedPartner;

    // Throws TypeError, ArgumentError or DataFormatException for a body the client did not write.
    static CreateActionRequest fromJson(const Json& json);
    // "actionId" and "createdAt" only when present, then the other keys; plugin content as JSON text.
    Json toJson() const;
    QString toString() const;
    bool operator==(const CreateActionRequest& other) const = default;

    template <typename Edit>
    CreateActionRequest copyWith(Edit edit) const {
        CreateActionRequest copy = *this;
        edit(copy);
        return copy;
    }
};

struct UpdateActionRequest {
    // Images still on this device; never sent.
    std::optional<QStringList> localImagePaths;
    QString actionId;
    QString title;
    std::optional<QString> description;
    ActionType type = ActionType::positive;
    std::optional<qint64> actionRank;
    QList<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    QStringList imageNames;
    std::optional<QString> pluginName;
    std::optional<Json> pluginContent;
    std::optional<QString> seedPartnerUserId;
    std::optional<QString> seedPartnerPermission;
    std::optional<QString> seedPartner;

    // Always the same 14 keys; "pluginContent" is always null (an edit never carries plugin data).
    Json toJson() const;
    QString toString() const;
    bool operator==(const UpdateActionRequest& other) const = default;
};

struct CreateCommitmentRequest {
    std::optional<QString> commitmentId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> deadlineAt;
    // Absent for an independent commitment (written as null).
    std::optional<QString> actionId;
    QString content;
    // The promised duration; the offline drafts take it in hours when no deadline is given.
    std::optional<qint64> timeFrame;

    static CreateCommitmentRequest fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const CreateCommitmentRequest& other) const = default;

    template <typename Edit>
    CreateCommitmentRequest copyWith(Edit edit) const {
        CreateCommitmentRequest copy = *this;
        edit(copy);
        return copy;
    }
};

// The `data` of GET "/actions/all". A page with one unreadable action fails as a whole.
struct ActionsPageData {
    QList<ActionEntity> actions;
    qint64 currentPage = 0;
    qint64 totalPages = 0;
    qint64 totalItems = 0;

    static ActionsPageData fromJson(const Json& json);
    // "items", "currentPage", "totalPages", "totalItems".
    Json toJson() const;
    bool operator==(const ActionsPageData& other) const = default;
};

// One page of actions as the repositories hand it on.
struct ActionsPageResponse {
    QList<ActionEntity> actions;
    qint64 currentPage = 0;
    qint64 totalPages = 0;
    qint64 totalItems = 0;

    // "actions", "currentPage", "totalPages", "totalItems".
    Json toJson() const;
    QString toString() const;
    bool operator==(const ActionsPageResponse& other) const = default;
};

struct CreateActionResponse {
    QString actionId;
    QDateTime timestamp;

    static CreateActionResponse fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const CreateActionResponse& other) const = default;
};

struct CreateCommitmentResponse {
    QString commitmentId;
    QDateTime deadline;
    // Minutes.
    qint64 timeFrame = 0;

    static CreateCommitmentResponse fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const CreateCommitmentResponse& other) const = default;
};

// Absent gives null, a map its JSON text.
Json pluginContentToJson(const std::optional<Json>& pluginContent);

}  // namespace verdane::domain
