// How the journals read a failure: a final refusal on the first send, whether
// the same record goes out again by itself, the waits between the editor's
// retries, and whether the record page keeps the ids of a failed order.
#include "core/error/app_exceptions.h"
#include "features/checkins/domain/checkin_feedback_rules.h"
#include "features/checkins/domain/checkin_journal_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace verdane {
namespace {

// Tables of failures and stored records are run through the rules that decide what happens to a
// request after it failed. This helper makes an API failure in which status and code may each be
// missing, since the rules treat a missing status differently from any number. The same failures
// serve the refusal, retry, quote and feedback checks, while the stored records are plain JSON.
UserApiException failure(std::optional<int> status, std::optional<QString> code, bool network = false) {
    return UserApiException(QStringLiteral("failed"),
                            {.errorCode = std::move(code), .statusCode = status, .networkUnavailable = network});
}

TEST(CheckinJournalRules, RefusalAndAutoRecoverTable) {
    struct Case {
        const char* name;
        UserApiException error;
        bool refusal;
        bool autoRecover;
    };
    // No row is both a refusal and a retry, but several are neither, so one must not be derived
    // from the other. Among the 409 answers the code decides: a version conflict is final, a
    // request in progress is tried again, and a request or record id conflict is neither. A 503 is
    // retried, but a 500 with a sign-in code is not.
    const Case cases[] = {
        {"form error", failure(400, QStringLiteral("TAVIX_FORM_REQUIRED")), true, false},
        {"version conflict", failure(409, QStringLiteral("CHECKIN_SESSION_VERSION_CONFLICT")), true, false},
        {"request conflict", failure(409, QStringLiteral("CLIENT_REQUEST_CONFLICT")), false, false},
        {"request in progress", failure(409, QStringLiteral("CLIENT_REQUEST_IN_PROGRESS")), false, true},
        {"record id conflict", failure(409, QStringLiteral("OFFLINE_RECORD_ID_CONFLICT")), false, false},
        {"sign-in refused", failure(403, QStringLiteral("AUTH_X")), true, false},
        {"time-out", failure(408, std::nullopt), false, true},
        {"too many requests", failure(429, QStringLiteral("RATE_LIMITED")), false, true},
        {"server failure", failure(503, std::nullopt), false, true},
        {"server failure of the sign-in", failure(500, QStringLiteral("AUTH_BROKEN")), false, false},
        {"lost answer", failure(std::nullopt, QStringLiteral("NETWORK_UNAVAILABLE"), true), false, true},
        {"no status", failure(std::nullopt, std::nullopt), false, false},
        {"redirect", failure(302, std::nullopt), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCheckinRefusal(c.error), c.refusal);
        EXPECT_EQ(checkinAutoRecover(c.error), c.autoRecover);
    }
}

TEST(CheckinJournalRules, FeedbackQuoteRefusalsAreThe409sOfTheQuote) {
    for (const char* code : {"TAVIX_FEEDBACK_QUOTE_CONSUMED", "TAVIX_FEEDBACK_QUOTE_EXPIRED", "TAVIX_FEEDBACK_QUOTE_CHANGED",
                             "TAVIX_FEEDBACK_QUOTE_INVALID"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(isCheckinFeedbackQuoteRefusal(failure(409, QString::fromLatin1(code))));
        // The code alone is not enough: the same four codes with status 400 are no quote refusal,
        // and neither is a 409 with another code.
        EXPECT_FALSE(isCheckinFeedbackQuoteRefusal(failure(400, QString::fromLatin1(code))));
    }
    EXPECT_FALSE(isCheckinFeedbackQuoteRefusal(failure(409, QStringLiteral("CLIENT_REQUEST_CONFLICT"))));
}

TEST(CheckinJournalRules, RecoveryWaitsGrowToAMinute) {
    // Pairs of attempts made and seconds to wait. The 40 shows that counts past the last step stay
    // at 60, and -1 is treated like 0 and gives one second.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 3}, {2, 10}, {3, 30}, {4, 60}, {5, 60}, {40, 60}, {-1, 1}};
    for (const auto& [attempts, seconds] : cases) {
        EXPECT_EQ(checkinRecoveryDelay(attempts), std::chrono::seconds(seconds)) << attempts;
    }
}

TEST(CheckinJournalRules, WhichRecordsReplayOrMayBeReviewed) {
    struct Case {
        Json record;
        bool autoRecovers;
        bool reviewable;
    };
    // A record without "autoRecover" counts as one to replay, while a null record does neither.
    // Setting it to false does not by itself open the review, as the third row shows; that takes
    // "rejected" or "refusedOnReplay".
    const Case cases[] = {
        {Json{{"attempts", 1}}, true, false},  // left by a crash: no "autoRecover" yet
        {Json{{"attempts", 2}, {"autoRecover", true}}, true, false},
        {Json{{"attempts", 1}, {"autoRecover", false}}, false, false},
        {Json{{"attempts", 1}, {"autoRecover", false}, {"rejected", true}, {"errorCode", "TAVIX_FORM_REQUIRED"}}, false, true},
        // A replay refused by the version check may be reviewed, or the check-in stays locked.
        {Json{{"attempts", 3}, {"autoRecover", false}, {"refusedOnReplay", true}}, false, true},
        {Json(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.dump());
        EXPECT_EQ(checkinJournalAutoRecovers(c.record), c.autoRecovers);
        EXPECT_EQ(checkinJournalReviewable(c.record), c.reviewable);
    }
}

TEST(CheckinFeedbackRules, HeldRequestKeptOnlyWhenTheOutcomeIsUnknown) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool kept;
    };
    // Exception pointers let one column hold unrelated exception types, so the rule has to tell
    // them apart itself. The line runs at 500: status 499 drops the held request and 500 keeps it.
    // A missing status keeps it for an API failure, but a server exception without a code does
    // not.
    const Case cases[] = {
        {"network", std::make_exception_ptr(NetworkException(QStringLiteral("offline"))), true},
        {"api without status", std::make_exception_ptr(failure(std::nullopt, std::nullopt)), true},
        {"api 500", std::make_exception_ptr(failure(500, std::nullopt)), true},
        {"api 502", std::make_exception_ptr(failure(502, QStringLiteral("BAD_GATEWAY"))), true},
        {"api 499", std::make_exception_ptr(failure(499, std::nullopt)), false},
        {"api 409", std::make_exception_ptr(failure(409, QStringLiteral("TAVIX_FEEDBACK_QUOTE_EXPIRED"))), false},
        {"server 500", std::make_exception_ptr(ServerException(QStringLiteral("down"), {.code = 500})), true},
        {"server 404", std::make_exception_ptr(ServerException(QStringLiteral("gone"), {.code = 404})), false},
        {"server without code", std::make_exception_ptr(ServerException(QStringLiteral("odd"))), false},
        {"other", std::make_exception_ptr(std::runtime_error("bad decimal")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keepsHeldFeedbackRequest(c.error), c.kept);
    }
}

}  // namespace
}  // namespace verdane
