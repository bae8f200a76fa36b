#pragma once
// What the practice entry composer sends: the wire maps of its action and
// commitment cards, the queued entry's payload (the body of POST
// "/practice/entries") and projection (how local views show the entry until
// the service has it), and the body of an append to a synced entry. Pure
// functions; keys are written in a fixed order.
#include "core/json/json.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace verdane {

// The values of one action card.
struct PracticeActionDraft {
    // The map the card was built from (createdAt, pluginName and pluginContent are read from it).
    Json source = Json::object();
    QString actionId;
    QString type = QStringLiteral("POSITIVE");
    std::optional<qint64> actionRank;
    std::vector<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    QStringList imageNames;       // images already on the service
    QStringList localImagePaths;  // image copies kept on this device
    QStringList pickedImages;     // files picked since the composer opened, not yet copied
    QString title;
    QString description;
    QString seedPartner;
    std::optional<QString> seedPartnerUserId;
    QString seedPartnerPermission = QStringLiteral("NOTICE");

    // A card over `source` (actionId required), with the defaults for what it lacks.
    static PracticeActionDraft fromSource(Json source);
};

// The values of one commitment card.
struct PracticeCommitmentDraft {
    Json source = Json::object();
    QString commitmentId;
    std::optional<QString> actionId;  // none: an independent commitment
    std::optional<qint64> deadlineAt;  // kept from a queued entry; else counted from the save
    int minutes = 1440;
    QString content;

    static PracticeCommitmentDraft fromSource(Json source);
};

// The action map, given the save time in epoch ms.
Json practiceActionBody(const PracticeActionDraft& draft, qint64 now);
// The commitment map, given the save time in epoch ms.
Json practiceCommitmentBody(const PracticeCommitmentDraft& draft, qint64 now);

// What one save of the composer holds: only the cards that are saved.
struct PracticeEntryContent {
    QString entryId;
    PracticeType type = PracticeType::standard;
    qint64 createdAt = 0;
    QString note;
    std::optional<QString> planId;
    std::optional<QString> occurrenceId;
    std::optional<QString> calendarAllocationId;
    qint64 seedId = 1;  // written for the six-period journal only
    std::vector<PracticeActionDraft> actions;
    std::vector<PracticeCommitmentDraft> commitments;
    std::vector<Json> linkedActions;      // existing actions, as their JSON maps
    std::vector<Json> linkedCommitments;  // existing commitments, as their JSON maps
};

// The entry payload. A commitment pointing at an action that is neither saved nor linked becomes independent.
Json practiceEntryPayload(const PracticeEntryContent& content, qint64 now);

// Where the entry was opened from, for its projection.
struct PracticeProjectionSource {
    QString userId;  // the queue's user
    bool seedCycle = false;
    std::optional<PracticePlan> plan;
    std::optional<PracticeOccurrence> occurrence;
    std::optional<Json> localProjection;  // of the queued entry being edited
};

// The entry projection over `payload` (from practiceEntryPayload of `content`).
Json practiceEntryProjection(const Json& payload, const PracticeEntryContent& content,
                             const PracticeProjectionSource& source);

// The queued operation's dependencies: goal ids of the saved cards, linked action ids, linked commitment ids.
QStringList practiceEntryDependencyIds(const PracticeEntryContent& content);
// The local image paths of the saved cards.
QStringList practiceEntryAttachments(const PracticeEntryContent& content);

// What a queued entry reopens with: its note and seed, its cards (each action
// card with the image copies its projection shows) and its links.
struct PracticeQueuedEntry {
    QString note;
    std::optional<qint64> seedId;
    std::vector<PracticeActionDraft> actions;
    std::vector<PracticeCommitmentDraft> commitments;
    std::vector<Json> linkedActions;
    std::vector<Json> linkedCommitments;
};
// From the queued operation's payload and projection; the projection's actions
// and commitments must be lists ("缺少列表数据"), items objects ("缺少对象数据").
PracticeQueuedEntry practiceQueuedEntry(const Json& payload, const Json& projection);

// The body of POST "/practice/entries/<id>/records": requestId and the payload's records and links.
Json practiceAppendBody(const QString& requestId, const Json& payload);

}  // namespace verdane
