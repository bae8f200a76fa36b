#pragma once
// The rules of the seed-cycle round page: the round's status sentence, the
// local pending entry of a step and the state of one step's tile.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_plan.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// The round's status sentence and, for a completed round whose history was
// corrected, the note that follows it (empty otherwise).
struct SeedCycleStatusSentence {
    QString sentence;
    QString correctedNote;
};
SeedCycleStatusSentence seedCycleStatusSentence(const AppLocalizations& texts, const PracticePlan& plan, qint64 now);

// The first entry pending locally for the step's occurrence; a void entry
// records nothing.
std::optional<Json> seedCycleStepPendingEntry(const std::vector<Json>& entries, const PracticeOccurrence& step);

// What a step's tile says and what its tap does.
struct SeedCycleStepState {
    enum class Tap { record, openEntry, learning };
    std::optional<QString> entryId;
    QString status;
    Tap tap = Tap::learning;
};
SeedCycleStepState seedCycleStepState(const AppLocalizations& texts, const PracticeOccurrence& step, bool roundEnded,
                                      const std::optional<Json>& pendingEntry, qint64 now);

}  // namespace verdane
