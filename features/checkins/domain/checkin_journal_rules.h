#pragma once
// How the check-in journals read the service's failures: which refusal is
// final on a request's first send, which failure is worth sending the same
// request again for, and the waits between the editor's automatic retries.
#include "core/json/json.h"
#include "core/network/api/user_api_exception.h"

#include <QString>

#include <chrono>
#include <exception>

namespace verdane {

// A status 400–499 other than 408 and 429 whose code is none of
// CLIENT_REQUEST_CONFLICT, CLIENT_REQUEST_IN_PROGRESS, OFFLINE_RECORD_ID_CONFLICT.
bool isCheckinRefusal(const UserApiException& error);
// Whether sending the same record again is the way on: never for an "AUTH_"
// code; always after a lost answer; for CLIENT_REQUEST_IN_PROGRESS, 408, 429 and 5xx.
bool checkinAutoRecover(const UserApiException& error);
// A 409 that refuses a feedback order's quote for good, on any attempt.
bool isCheckinFeedbackQuoteRefusal(const UserApiException& error);
// A 409 saying the check-in takes no submission now (quota used, window shut or not open).
bool isCheckinAvailabilityRefusal(const UserApiException& error);

// 1, 3, 10, 30 s, then 60 s from the fourth attempt on.
std::chrono::seconds checkinRecoveryDelay(int attempts);

// Whether a journal record may be replayed without asking the user: not
// rejected, and "autoRecover" not false (a record left by a crash has none).
bool checkinJournalAutoRecovers(const Json& record);
// Whether the user may drop the record after reading the session afresh: a
// first-send refusal, or a refusal met by a replay (its code is kept so the
// check-in is never locked for good).
bool checkinJournalReviewable(const Json& record);

// The retry rule of a read-back that failed: a lost answer, or a 5xx without an "AUTH_" code.
bool checkinReadBackRetryable(const std::exception_ptr& error);

}  // namespace verdane
