#pragma once
// The content of the practice entry composer and its rules, apart from any
// view: how an opening fills the form (a new entry, an edit of a queued
// entry, or records appended to a synced entry), when the form is ready to be
// saved, what it lacks, and the snapshot that tells whether anything changed.
#include "core/json/json.h"
#include "features/offline_records/domain/offline_operation.h"
#include "features/practice/domain/practice_entry_wire.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace verdane {

// What the composer was opened with.
struct PracticeComposerOpening {
    PracticeType type = PracticeType::standard;
    std::optional<PracticePlan> plan;
    std::optional<PracticeOccurrence> occurrence;
    // The queued entry being edited.
    std::optional<OfflineOperation> local;
    // The synced entry (the service's JSON) that records are appended to.
    std::optional<Json> appendTo;

    bool appending() const { return appendTo.has_value(); }
    bool editingLocal() const { return local.has_value(); }
    bool newEntry() const { return !local && !appendTo; }
    // The local entry's projection; none unless editing one (throws DataFormatException when unreadable).
    std::optional<Json> localProjection() const;
    // A seed-cycle plan, by the plan, the local projection or the appended entry.
    bool seedCycle() const;
    // The occurrence's item version id, else the local projection's item's.
    std::optional<QString> itemVersionId() const;
    // The occurrence's item name, else the local projection's item's.
    std::optional<QString> itemName() const;
};

// A new entry for an occurrence may be recorded from 15 minutes before its scheduled time.
inline constexpr qint64 practiceOpeningLeadMs = 900'000;
// The occurrence's opensAt, else its scheduledAt less 15 minutes; -900 000 with neither.
qint64 practiceOpeningTime(const PracticeOccurrence& occurrence);

// One action card: its values, with the files picked since the composer opened.
using PracticeComposerAction = PracticeActionDraft;

// Most cards and most links of one kind an entry holds.
inline constexpr int practiceComposerCardLimit = 100;

struct PracticeComposerForm {
    QString entryId;
    qint64 seedId = 1;
    QString note;
    std::vector<PracticeComposerAction> actions;
    std::vector<PracticeCommitmentDraft> commitments;
    std::vector<Json> linkedActions;
    std::vector<Json> linkedCommitments;
    QStringList goalIds;

    PracticeComposerAction* action(const QString& actionId);
    const PracticeComposerAction* action(const QString& actionId) const;
    PracticeCommitmentDraft* commitment(const QString& commitmentId);
    const PracticeCommitmentDraft* commitment(const QString& commitmentId) const;
};

using PracticeIdMaker = std::function<QString()>;

// The form an opening starts with. A queued entry or an appended entry whose
// record lists cannot be read throws DataFormatException.
PracticeComposerForm practiceComposerStart(const PracticeComposerOpening& opening, const PracticeIdMaker& newId);
// The id of the section that starts expanded: the first action, else the first commitment.
std::optional<QString> practiceFirstSectionId(const PracticeComposerForm& form);

// Appends an action card of `type` carrying the planned seed (six-period journal) and the shared goals.
QString practiceAddAction(PracticeComposerForm& form, PracticeType practiceType, const QString& type,
                          const PracticeIdMaker& newId);
// Appends an independent commitment card (one day).
QString practiceAddCommitment(PracticeComposerForm& form, const PracticeIdMaker& newId,
                              std::optional<QString> actionId = std::nullopt);
// Drops the card; commitments that pointed to it become independent.
void practiceRemoveAction(PracticeComposerForm& form, const QString& actionId);
void practiceRemoveCommitment(PracticeComposerForm& form, const QString& commitmentId);
// The shared goals, and a copy in every action card.
void practiceSetGoals(PracticeComposerForm& form, const QStringList& goalIds);
// Links an existing record (kind "actions" or "commitments") unless 100 of its kind are linked already.
void practiceLinkRecord(PracticeComposerForm& form, const QString& kind, Json record);
// Removes the record from both link lists.
void practiceUnlinkRecord(PracticeComposerForm& form, const Json& record);

bool practiceHasActionInput(const PracticeComposerAction& action);
// A six-period card without a seed, or a card that is neither positive nor negative.
bool practiceNeedsDetails(const PracticeComposerAction& action, PracticeType practiceType);
bool practiceHasEntries(const PracticeComposerForm& form);
bool practiceComposerReady(const PracticeComposerForm& form, PracticeType practiceType, bool appendPending);
// The first card with input whose title is blank or whose details are missing.
std::optional<QString> practiceMissingTarget(const PracticeComposerForm& form, PracticeType practiceType);
// The JSON text of everything the user can change, in order and untrimmed.
QString practiceContentSnapshot(const PracticeComposerForm& form);

// What one save holds: the cards with input, the commitments with content and the links.
PracticeEntryContent practiceEntryContentOf(const PracticeComposerForm& form, const PracticeComposerOpening& opening,
                                            qint64 now);

// The id of a linked record's map (actionId or commitmentId).
QString practiceLinkedRecordId(const Json& record, const char* key);

}  // namespace verdane
