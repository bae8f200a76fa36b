#pragma once
// What a revision of the session that the service holds, newer than the one
// the editor started from, does to the local answers: taken over while nothing
// is unsaved, else the user is asked to keep theirs or take the service's. The
// rules only change the editor's state; reading and writing stay with the editor.
#include "features/checkins/application/checkin_editor_state.h"

#include <optional>

namespace verdane {

class CheckinRevisionConflict {
public:
    // Whether `newer` is a later read of the very session being edited (a stale read is dropped).
    static bool supersedes(const CheckinEditorState& state, const CheckinSession& newer);
    // Takes a later read: its answers replace saved ones, and unsaved ones of a draft meet it as a conflict.
    static void takeNewer(CheckinEditorState& state, const CheckinSession& newer);
    // The open draft found while the user was already typing: the typing stays, and a
    // conflict is raised only when the service's draft is another one or has moved.
    static void keepEditsOver(CheckinEditorState& state, const std::optional<CheckinSession>& open,
                              const std::optional<QString>& sessionBefore, const std::optional<qint64>& versionBefore);
    // Whether a stored draft's unsaved answers were made on an older version of the open session.
    static bool draftBehind(const Json& draft, const std::optional<CheckinSession>& open, bool dirty);
    // After a save: whether the service's revision is the one just sent (else another
    // device wrote in between, and the unsaved answers meet it as a conflict).
    static bool settleSaved(CheckinEditorState& state, const std::optional<CheckinSession>& before,
                            const CheckinSession& after, const Json& sent);
    // A session that turned out to be a draft still after a refusal, or after a replayed write.
    static void takeReviewed(CheckinEditorState& state, const CheckinSession& session);
    static void takeReplayed(CheckinEditorState& state, const CheckinSession& session);
    // The user's two answers to a conflict.
    static void keepLocal(CheckinEditorState& state);
    static void adoptServer(CheckinEditorState& state);
};

}  // namespace verdane
