/*
 * Turns one state of the detail page into an ordered list of plain row values, with no widgets
 * involved. The push order is the order on the page: summary, local notice, void line, note,
 * actions, commitments, error. A row's key says which row it is and sameAs says whether its
 * content is still the same, so a caller can match an old list against a new one.
 */
#include "features/practice/presentation/pages/practice_entry_detail_items.h"

namespace verdane {

// Action and commitment rows can occur many times, so their keys add the record's id: an actionId
// of a7 gives action-a7. Both branches dereference record, which practiceEntryDetailItems sets for
// these two kinds.
QString PracticeEntryDetailItem::key() const {
    switch (kind) {
        case Kind::summary:
            return QStringLiteral("summary");
        case Kind::localPending:
            return QStringLiteral("local-pending");
        case Kind::voided:
            return QStringLiteral("voided");
        case Kind::note:
            return QStringLiteral("note");
        case Kind::action:
            return QStringLiteral("action-") + record->id("actionId");
        case Kind::commitment:
            return QStringLiteral("commitment-") + record->id("commitmentId");
        case Kind::error:
            break;
    }
    return QStringLiteral("error");
}

// Exception pointers are equal only when they refer to the same exception object, so a second
// failure with the same wording still counts as a change. A new field that affects a row's look
// must be compared here too.
bool PracticeEntryDetailItem::sameAs(const PracticeEntryDetailItem& other) const {
    return kind == other.kind && entry == other.entry && record == other.record && text == other.text && plannedAt == other.plannedAt &&
           occurrenceSeedId == other.occurrenceSeedId && occurrenceLoading == other.occurrenceLoading &&
           detachable == other.detachable && busy == other.busy && error == other.error && notice == other.notice;
}

std::vector<PracticeEntryDetailItem> practiceEntryDetailItems(const PracticeEntryDetailState& state) {
    std::vector<PracticeEntryDetailItem> items;
    if (!state.entry) {
        return items;
    }
    const PracticeEntry& entry = *state.entry;
    PracticeEntryDetailItem summary;
    summary.kind = PracticeEntryDetailItem::Kind::summary;
    summary.entry = entry;
    // Without an occurrence both fields stay empty, and the summary falls back to the entry's own
    // seed and a wording in place of the time.
    if (state.occurrence) {
        summary.plannedAt = state.occurrence->scheduledAt();
        summary.occurrenceSeedId = state.occurrence->seedId();
    }
    summary.occurrenceLoading = state.occurrenceLoading;
    items.push_back(std::move(summary));
    const bool local = state.localPending();
    if (local) {
        PracticeEntryDetailItem pending;
        pending.kind = PracticeEntryDetailItem::Kind::localPending;
        items.push_back(std::move(pending));
    }
    if (state.voided()) {
        PracticeEntryDetailItem voided;
        voided.kind = PracticeEntryDetailItem::Kind::voided;
        voided.text = entry.text("voidReason").value_or(QString());
        items.push_back(std::move(voided));
    }
    const QString note = entry.text("note").value_or(QString());
    // Trimming serves the test alone: a note of blanks gives no row, while other notes keep their
    // outer spaces.
    if (!note.trimmed().isEmpty()) {
        PracticeEntryDetailItem shown;
        shown.kind = PracticeEntryDetailItem::Kind::note;
        shown.text = note;
        items.push_back(std::move(shown));
    }
    for (const auto& [listKey, kind] : {std::pair{"actions", PracticeEntryDetailItem::Kind::action},
                                        std::pair{"commitments", PracticeEntryDetailItem::Kind::commitment}}) {
        for (const PracticeEntryRecord& record : entry.records(listKey)) {
            PracticeEntryDetailItem row;
            row.kind = kind;
            row.record = record;
            row.detachable = !local;
            row.busy = state.busy;
            items.push_back(std::move(row));
        }
    }
    if (state.hasError()) {
        PracticeEntryDetailItem error;
        error.kind = PracticeEntryDetailItem::Kind::error;
        error.error = state.error;
        error.notice = state.notice;
        items.push_back(std::move(error));
    }
    return items;
}

}  // namespace verdane
