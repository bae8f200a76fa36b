/*
 * Turns a failed service call into the yes-or-no answers a pending-operation journal acts on, and
 * reads the resulting flags back from stored records. The functions over an exception look at its
 * status, error code and network flag; the two over Json look at "rejected", "autoRecover" and
 * "refusedOnReplay". No state is kept between calls, so one failure may be passed through several
 * of these rules.
 */
#include "features/checkins/domain/checkin_journal_rules.h"

#include <algorithm>
#include <array>

namespace verdane {
namespace {

bool isAuthCode(const UserApiException& error) {
    return error.errorCode() && error.errorCode()->startsWith(QStringLiteral("AUTH_"));
}

}  // namespace

bool isCheckinRefusal(const UserApiException& error) {
    if (!error.statusCode()) {
        return false;
    }
    const int status = *error.statusCode();
    if (status < 400 || status > 499 || status == 408 || status == 429) {
        return false;
    }
    // An absent code equals none of the three exempt codes, so a bare 422 is still a refusal.
    const QString code = error.errorCode().value_or(QString());
    return code != QStringLiteral("CLIENT_REQUEST_CONFLICT") && code != QStringLiteral("CLIENT_REQUEST_IN_PROGRESS") &&
           code != QStringLiteral("OFFLINE_RECORD_ID_CONFLICT");
}

bool checkinAutoRecover(const UserApiException& error) {
    // This test comes first so that an "AUTH_" code wins over the status: with 503 it still gives
    // false.
    if (isAuthCode(error)) {
        return false;
    }
    if (error.networkUnavailable()) {
        return true;
    }
    if (error.errorCode() == QStringLiteral("CLIENT_REQUEST_IN_PROGRESS")) {
        return true;
    }
    // A failure without a status counts as 0 and fails all three comparisons.
    const int status = error.statusCode().value_or(0);
    return status == 408 || status == 429 || status >= 500;
}

bool isCheckinFeedbackQuoteRefusal(const UserApiException& error) {
    static const std::array<QString, 4> codes = {
        QStringLiteral("TAVIX_FEEDBACK_QUOTE_CONSUMED"), QStringLiteral("TAVIX_FEEDBACK_QUOTE_EXPIRED"),
        QStringLiteral("TAVIX_FEEDBACK_QUOTE_CHANGED"), QStringLiteral("TAVIX_FEEDBACK_QUOTE_INVALID")};
    return error.statusCode() == 409 && error.errorCode() &&
           std::find(codes.begin(), codes.end(), *error.errorCode()) != codes.end();
}

bool isCheckinAvailabilityRefusal(const UserApiException& error) {
    static const std::array<QString, 3> codes = {QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT"),
                                                 QStringLiteral("COURSE_CHECKIN_WINDOW_NOT_OPEN"),
                                                 QStringLiteral("COURSE_CHECKIN_WINDOW_CLOSED")};
    return error.statusCode() == 409 && error.errorCode() &&
           std::find(codes.begin(), codes.end(), *error.errorCode()) != codes.end();
}

std::chrono::seconds checkinRecoveryDelay(int attempts) {
    static constexpr std::array<int, 5> delays = {1, 3, 10, 30, 60};
    // The clamp keeps the index inside the table: -1 gives 1 s, 2 gives 10 s and 9 gives 60 s.
    return std::chrono::seconds(delays[static_cast<std::size_t>(std::clamp(attempts, 0, 4))]);
}

bool checkinJournalAutoRecovers(const Json& record) {
    if (!record.is_object()) {
        return false;
    }
    const Json rejected = record.value("rejected", Json());
    const Json autoRecover = record.value("autoRecover", Json());
    // Only real booleans count, so a missing flag or one of another kind does not stop the replay.
    return !(rejected.is_boolean() && rejected.get<bool>()) && !(autoRecover.is_boolean() && !autoRecover.get<bool>());
}

bool checkinJournalReviewable(const Json& record) {
    if (!record.is_object()) {
        return false;
    }
    const Json rejected = record.value("rejected", Json());
    const Json refused = record.value("refusedOnReplay", Json());
    return (rejected.is_boolean() && rejected.get<bool>()) || (refused.is_boolean() && refused.get<bool>());
}

bool checkinReadBackRetryable(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the concrete type is recovered from the pointer, which must not be
        // null.
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return failure.networkUnavailable() ||
               (!isAuthCode(failure) && failure.statusCode().value_or(0) >= 500);
    } catch (...) {
        return false;
    }
}

}  // namespace verdane
