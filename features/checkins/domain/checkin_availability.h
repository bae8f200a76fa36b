#pragma once
// Why a check-in takes no new submission now, and the name of a check-in's
// scope, in the current language.
#include "core/localization/app_localizations.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QString>

namespace verdane {

// The used-up text of the period for the frequency limit (or no code with
// nothing left); otherwise the text of the service's blocking code.
QString checkinAvailabilityMessage(const AppLocalizations& texts, const TavixCheckin& checkin);
// "公开打卡", "课程打卡", "本阶打卡", the term check-in, or the update notice for an unknown scope.
QString checkinScopeLabel(const AppLocalizations& texts, const QString& scope);

}  // namespace verdane
