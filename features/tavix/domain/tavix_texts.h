#pragma once
// The words of the Tavix views: field issues, the statuses and usage of
// check-ins, feedback and submissions, and the shown form of a stored answer.
// Each text has a Simplified Chinese, a Traditional Chinese and an English
// form, chosen by the catalogue (AppLocalizations::pick).
#include "core/localization/app_localizations.h"
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/domain/tavix_answer_validation.h"

#include <QString>

namespace verdane {

// The text of a field issue; with `includeLabel` the texts that do not name
// the field already are prefixed with its label and ": ".
QString tavixFieldIssueText(const AppLocalizations& texts, const TavixFieldIssue& issue, bool includeLabel = false);

QString tavixFeedbackStatusText(const AppLocalizations& texts, const QString& status);
QString tavixSubmissionStatusText(const AppLocalizations& texts, const QString& status);
QString tavixCheckinUsageText(const AppLocalizations& texts, const TavixCheckin& checkin);
QString tavixCheckinRemainingText(const AppLocalizations& texts, const TavixCheckin& checkin);
// Only for a record with a periodSequence.
QString tavixCheckinSequenceText(const AppLocalizations& texts, const TavixCheckinRecord& record);
// "—" for no time, else the local date and time in the locale's style.
QString formatTavixDateTime(const AppLocalizations& texts, const TavixTime& time);
// A score's shortest text: an integer without a fraction, a real with its decimals (85.0).
QString tavixScoreText(const TavixNumber& score);

// The text shown for one stored answer of a field (null: not provided).
QString displayTavixAnswerValue(const AppLocalizations& texts, const TavixFormField& field, const Json& value);

}  // namespace verdane
