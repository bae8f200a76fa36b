#pragma once
// Everything the check-in editor shows and decides from: the server session,
// the definition, the local answers and drafts, the journal's unconfirmed
// write, the flags of a running action, recovery and polling, and the one-off
// outcomes the page acts on (a message, a field issue, a dialog, a navigation).
#include "core/network/api/user_api_exception.h"
#include "features/checkins/domain/checkin_session.h"
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/domain/pending_tavix_checkin_request.h"
#include "features/tavix/domain/tavix_answer_validation.h"

#include <QString>

#include <exception>
#include <optional>

namespace verdane {

struct CheckinInsufficientPoints {
    double balance = 0;
    double required = 0;
};

struct CheckinEditorState {
    std::optional<CheckinSession> session;
    std::optional<TavixCheckin> definition;
    std::optional<Json> definitionSchemaJson;
    std::optional<Json> storedFormSnapshot;
    Json answers = Json::object();
    std::optional<Json> pendingRecord;
    std::optional<Json> draftUpdate;
    std::optional<Json> previousDraft;
    std::optional<PendingTavixCheckinRequest> legacyRequest;
    bool initialLoading = true;
    bool loading = true;
    bool busy = false;
    bool keepDraftEditable = false;
    bool dirty = false;
    bool conflict = false;
    int editCount = 0;
    bool feedbackRequested = false;
    // The page's error: a failure, or a text of the editor's own.
    std::exception_ptr error;
    std::optional<QString> errorText;
    std::optional<UserApiException> availabilityError;
    bool frequencyLimited = false;
    std::optional<QString> finalRecordId;
    std::optional<QString> unconfirmedSessionId;
    bool retryable = true;
    int pollCount = 0;
    int recoveryAttempts = 0;
    bool recovering = false;
    bool appResumed = true;
    // A new value rebuilds the form from `answers`.
    int formGeneration = 0;

    // One-off outcomes, each with a counter that moves when a new one is set.
    int messageSerial = 0;
    std::exception_ptr message;
    std::optional<QString> messageText;
    int fieldIssueSerial = 0;
    std::exception_ptr fieldIssueError;
    std::optional<TavixFieldIssue> fieldIssue;
    int reviewSerial = 0;
    std::optional<QString> reviewFieldKey;
    bool reviewAllowsIncomplete = true;
    int revealAdviceSerial = 0;
    int insufficientSerial = 0;
    CheckinInsufficientPoints insufficient;
    std::optional<QString> openRecordId;

    bool editable() const;
    // The session's form, else the definition's, else the stored snapshot's.
    std::optional<TavixFormSchema> schema() const;
    bool hasAdvice() const;
    bool advicePending() const;
    bool hasAdviceResult() const;
    bool canFinalize() const;
    bool hasUnconfirmedOperation() const;
    bool quotaExhausted() const;
    bool hasUpdatedForm() const;
    bool needsUpdatedAdviceFlow() const;
    bool draftLocked() const;
    bool locked() const { return busy || draftLocked(); }
    bool canAutoRecover() const;
    // Whether the form is shown rather than the closed session.
    bool formShown() const;
    bool pendingRejected() const;
};

// Whether finalizing asks for the AI feedback: always for "AUTO_FREE"; for
// "OPTIONAL" free feedback only when the user ticked it.
bool checkinFinalizeRequestsFeedback(const TavixCheckin& definition, bool requested);

}  // namespace verdane
