/*
 * Derives what the editor allows from the plain fields of its state, without changing or caching
 * anything, so each answer follows the fields as they stand. The session and the definition are
 * both optional, and the questions about form, advice and quota are answered from whichever is
 * there. The small predicates build on each other: finalizing rests on the advice checks, and the
 * draft lock rests on the chosen form, the quota and the unconfirmed writes.
 */
#include "features/checkins/application/checkin_editor_state.h"

#include "features/checkins/domain/checkin_journal_rules.h"

namespace verdane {

// No session yet counts as editable, because the first answers are entered before one exists.
bool CheckinEditorState::editable() const { return !session || session->status() == QStringLiteral("DRAFT"); }

// The first source present wins even if its form is unusable; there is no fall through to the
// next, and draftLocked then locks the draft.
std::optional<TavixFormSchema> CheckinEditorState::schema() const {
    if (session) {
        return session->schema();
    }
    if (definition) {
        return definition->formSchema;
    }
    if (storedFormSnapshot) {
        return TavixFormSchema::fromJson(*storedFormSnapshot);
    }
    return std::nullopt;
}

bool CheckinEditorState::hasAdvice() const {
    if (session && session->maxRounds() >= 1) {
        return true;
    }
    return definition && definition->maxAdviceRounds.value_or(0) >= 1;
}

bool CheckinEditorState::advicePending() const { return session && session->pendingRounds() > 0; }

bool CheckinEditorState::hasAdviceResult() const {
    if (!session) {
        return false;
    }
    for (const CheckinAdvice& advice : session->advices()) {
        if (advice.hasResult()) {
            return true;
        }
    }
    return false;
}

// With advice on offer, one result is enough and nothing may be pending. With two rounds allowed,
// one answered and none pending, this is true; with none answered it is false.
bool CheckinEditorState::canFinalize() const { return !advicePending() && (!hasAdvice() || hasAdviceResult()); }

bool CheckinEditorState::hasUnconfirmedOperation() const { return pendingRecord || unconfirmedSessionId; }

bool CheckinEditorState::quotaExhausted() const {
    // A missing currentPeriodRemaining means no known limit, not zero: 0 is exhausted, 1 is not.
    return frequencyLimited || (definition && definition->currentPeriodRemaining && *definition->currentPeriodRemaining < 1);
}

bool CheckinEditorState::hasUpdatedForm() const {
    if (!session || session->status() != QStringLiteral("DRAFT") || !definitionSchemaJson || !definition ||
        !definition->formSchema.isUsable()) {
        return false;
    }
    const auto snapshot = session->json().find("formSnapshot");
    // A draft session without a formSnapshot counts as outdated, since there is nothing to show
    // that it matches the definition.
    return snapshot == session->json().end() || !sameCheckinAnswers(*snapshot, *definitionSchemaJson);
}

// True for a draft whose session has 0 rounds while the definition now offers some, for example 0
// against 2.
bool CheckinEditorState::needsUpdatedAdviceFlow() const {
    return session && session->status() == QStringLiteral("DRAFT") && session->maxRounds() == 0 && definition &&
           definition->maxAdviceRounds.value_or(0) > 0;
}

bool CheckinEditorState::draftLocked() const {
    // keepDraftEditable lifts only the lock of a running action; every later check still applies.
    // locked() ignores it and holds while busy is set.
    if ((busy && !keepDraftEditable) || frequencyLimited) {
        return true;
    }
    if (definition && ((definition->currentPeriodRemaining && *definition->currentPeriodRemaining < 1) ||
                       !definition->acceptsNewSubmission())) {
        return true;
    }
    if (pendingRecord || unconfirmedSessionId || draftUpdate || legacyRequest || conflict) {
        return true;
    }
    const std::optional<TavixFormSchema> form = schema();
    return !form || !form->isUsable();
}

bool CheckinEditorState::canAutoRecover() const {
    // An unconfirmed session is decided by retryable alone; the pending record is looked at only
    // when there is none.
    if (unconfirmedSessionId) {
        return retryable;
    }
    return pendingRecord && checkinJournalAutoRecovers(*pendingRecord);
}

bool CheckinEditorState::formShown() const { return editable() && (!session || session->editable()); }

bool CheckinEditorState::pendingRejected() const { return pendingRecord && checkinJournalReviewable(*pendingRecord); }

bool checkinFinalizeRequestsFeedback(const TavixCheckin& definition, bool requested) {
    if (definition.feedbackMode == QStringLiteral("AUTO_FREE")) {
        return true;
    }
    // A ticked box is not enough when the pricing type is anything but FREE, and an unknown mode
    // gives false too.
    return requested && definition.feedbackMode == QStringLiteral("OPTIONAL") &&
           definition.feedbackPricingType == QStringLiteral("FREE");
}

}  // namespace verdane
