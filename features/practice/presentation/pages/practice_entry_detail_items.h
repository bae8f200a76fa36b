#pragma once
// The rows of a practice entry's detail page, from its controller's state:
// the summary, the not-yet-synced notice, the void line, the note, one row per
// action and per commitment, and the error line. Rows are keyed by what they
// show, so a new state rebuilds only the rows whose content changed.
#include "features/practice/application/practice_entry_detail_controller.h"
#include "features/practice/domain/practice_entry.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace verdane {

struct PracticeEntryDetailItem {
    enum class Kind { summary, localPending, voided, note, action, commitment, error };
    Kind kind = Kind::summary;
    // summary: the entry.
    std::optional<PracticeEntry> entry;
    // action and commitment: the record.
    std::optional<PracticeEntryRecord> record;
    // voided: the reason; note: the note as stored.
    QString text;
    // summary: the planned occurrence's time and whether it is being read.
    std::optional<qint64> plannedAt;
    std::optional<qint64> occurrenceSeedId;
    bool occurrenceLoading = false;
    // action and commitment: the detach button's state (none while the entry is local).
    bool detachable = false;
    bool busy = false;
    // error: what to show.
    std::exception_ptr error;
    PracticeEntryDetailState::Notice notice = PracticeEntryDetailState::Notice::none;

    // Unique within one page.
    QString key() const;
    bool sameAs(const PracticeEntryDetailItem& other) const;
};

// No rows while no entry is shown.
std::vector<PracticeEntryDetailItem> practiceEntryDetailItems(const PracticeEntryDetailState& state);

}  // namespace verdane
