#pragma once
// The record page's rules of AI feedback: whether a failed request is worth
// sending again with the same ids, and the line that says what was charged.
#include "core/localization/app_localizations.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <exception>

namespace verdane {

// Kept for a network failure, a UserApiException without a status or with a
// 5xx, and a ServerException with a 5xx code; dropped for anything else.
bool keepsHeldFeedbackRequest(const std::exception_ptr& error);
// "实际扣除 1.20 点" or "实际扣除 1.20 点（确认上限 2.00 点）", in the current language.
QString checkinFeedbackChargeLine(const AppLocalizations& texts, const TavixCheckinFeedback& feedback);

}  // namespace verdane
