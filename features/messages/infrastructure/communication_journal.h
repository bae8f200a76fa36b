#pragma once
// The send journal of messages and business e-mail, kept in the shared journal
// of durable requests: the account's "communication.pending.v1" documents, one
// record per key, stored as written. A message's key is its draft id, else
// "message:" + thread id or "message:new"; its record is first the draft
// ({diagnostic}), then the send {diagnostic?, request {method, path, body with
// its requestId}, attachments}, marked rejected on a definite refusal. The
// e-mail keys hold the verification request ({method, path, body, requestedAt,
// challenge?, rejected?, confirmationUnknown?}) and the change under way.
// Replay: a stored request is sent again unchanged; an answer removes it, a
// definite refusal marks it, any other failure keeps it as it is.
#include "core/network/api/pending_record_policy.h"
#include "features/messages/domain/communication_repository.h"

namespace verdane {

// The records are the feature's own JSON and name no key: every one reads.
inline PendingRecordPolicy communicationJournalPolicy() { return {.collection = kCommunicationPending}; }

}  // namespace verdane
