/*
 * Settles how a session held by the service meets the answers being edited. The functions read or
 * change only the values passed in, chiefly the dirty and conflict flags of the editor's state,
 * and do no reading or writing of their own. takeNewer and takeReviewed leave dirty as it is, so
 * unsaved typing outlives them. Where the service's answers replace the local ones, formGeneration
 * goes up with them.
 */
#include "features/checkins/application/checkin_revision_conflict.h"

namespace verdane {

bool CheckinRevisionConflict::supersedes(const CheckinEditorState& state, const CheckinSession& newer) {
    if (!state.session || state.session->id() != newer.id()) {
        return false;
    }
    // Both numbers must have kept up: version 5 with revision 2 does not supersede version 4 with
    // revision 3, while an identical read does.
    return newer.version() >= state.session->version() && newer.currentRevision() >= state.session->currentRevision();
}

// Needs state.session to be set, since it is dereferenced unchecked; supersedes returning true
// guarantees that.
void CheckinRevisionConflict::takeNewer(CheckinEditorState& state, const CheckinSession& newer) {
    if (newer.currentRevision() != state.session->currentRevision() && !sameCheckinAnswers(newer.answers(), state.answers)) {
        if (state.dirty) {
            // Only a draft can still take the edits, so a closed session raises no conflict.
            state.conflict = newer.status() == QStringLiteral("DRAFT");
        } else {
            state.conflict = false;
            state.answers = newer.answers();
            state.formGeneration += 1;
        }
    }
    state.session = newer;
}

void CheckinRevisionConflict::keepEditsOver(CheckinEditorState& state, const std::optional<CheckinSession>& open,
                                            const std::optional<QString>& sessionBefore,
                                            const std::optional<qint64>& versionBefore) {
    if (!open) {
        state.conflict = false;
    } else if (open->id() != sessionBefore || open->version() != versionBefore) {
        state.conflict = !sameCheckinAnswers(open->answers(), state.answers);
    } else {
        state.conflict = false;
    }
}

bool CheckinRevisionConflict::draftBehind(const Json& draft, const std::optional<CheckinSession>& open, bool dirty) {
    const Json base = draft.value("baseVersion", Json());
    // A draft without an integer baseVersion counts as behind.
    return dirty && open && !(base.is_number_integer() && base.get<qint64>() == open->version());
}

bool CheckinRevisionConflict::settleSaved(CheckinEditorState& state, const std::optional<CheckinSession>& before,
                                          const CheckinSession& after, const Json& sent) {
    const qint64 previous = before ? before->currentRevision() : 0;
    // From revision 3, a result of 4 is ours; 5 is ours only if its answers equal those sent.
    const bool ours = previous + 1 >= after.currentRevision() || sameCheckinAnswers(after.answers(), sent);
    if (ours) {
        state.dirty = false;
    } else {
        state.conflict = true;
        state.dirty = true;
    }
    return ours;
}

void CheckinRevisionConflict::takeReviewed(CheckinEditorState& state, const CheckinSession& session) {
    state.conflict = state.dirty && !sameCheckinAnswers(session.answers(), state.answers);
}

void CheckinRevisionConflict::takeReplayed(CheckinEditorState& state, const CheckinSession& session) {
    const bool differs = !sameCheckinAnswers(state.answers, session.answers());
    state.conflict = differs;
    state.dirty = differs;
}

void CheckinRevisionConflict::keepLocal(CheckinEditorState& state) { state.conflict = false; }

void CheckinRevisionConflict::adoptServer(CheckinEditorState& state) {
    state.conflict = false;
    state.dirty = false;
    if (state.session) {
        state.answers = state.session->answers();
    }
    state.formGeneration += 1;
}

}  // namespace verdane
