/*
 * Holds two rules for paid AI feedback: which failures keep the request's ids for another try, and
 * how the charge is worded.
 */
#include "features/checkins/domain/checkin_feedback_rules.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/user_api_exception.h"

namespace verdane {

bool keepsHeldFeedbackRequest(const std::exception_ptr& error) {
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const NetworkException&) {
        return true;
    } catch (const UserApiException& failure) {
        // A missing status keeps the request here, whereas a ServerException without a code drops
        // it. Status 500 keeps it, 499 does not.
        return !failure.statusCode() || *failure.statusCode() >= 500;
    } catch (const ServerException& failure) {
        return failure.code() && *failure.code() >= 500;
    } catch (...) {
        return false;
    }
}

QString checkinFeedbackChargeLine(const AppLocalizations& texts, const TavixCheckinFeedback& feedback) {
    const QString charged = feedback.chargedAmount;
    if (!feedback.maximumAcceptedCharge) {
        return texts.pick(QStringLiteral("实际扣除 %1 点"), QStringLiteral("實際扣除 %1 點"), QStringLiteral("Charged %1 points"))
            .arg(charged);
    }
    // Both values go in with one arg call, so a "%2" inside the first would not be replaced.
    return texts
        .pick(QStringLiteral("实际扣除 %1 点（确认上限 %2 点）"), QStringLiteral("實際扣除 %1 點（確認上限 %2 點）"),
              QStringLiteral("Charged %1 points (accepted limit: %2)"))
        .arg(charged, *feedback.maximumAcceptedCharge);
}

}  // namespace verdane
