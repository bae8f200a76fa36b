/*
 * Names the collections and fixed document keys under which practice data is kept in the account's
 * document store. Readers and writers meet only through these texts, so a changed value would
 * leave documents already stored under the old one out of reach.
 */
#pragma once
// The account-document collections of the practice feature.
#include <QString>

namespace verdane::practice_collection {

inline const QString plans = QStringLiteral("practice_plans");
inline const QString occurrences = QStringLiteral("practice_occurrences");
inline const QString calendar = QStringLiteral("practice_calendar");
// Kept apart from `plans` because each of the two is replaced from its own download; in a shared
// collection one refresh would drop the other's plans.
inline const QString calendarPlans = QStringLiteral("practice_calendar_plans");
inline const QString calendarOccurrences = QStringLiteral("practice_calendar_occurrences");
inline const QString calendarEdit = QStringLiteral("practice_calendar_edit");
inline const QString entries = QStringLiteral("practice_entries");
inline const QString execution = QStringLiteral("practice_execution");
inline const QString configurations = QStringLiteral("practice_configurations");
inline const QString versions = QStringLiteral("practice_versions");
inline const QString learning = QStringLiteral("practice_learning");
inline const QString historyState = QStringLiteral("practice_history_state");
inline const QString pendingRequests = QStringLiteral("practice_pending_requests");

// Document keys of the single documents.
inline const QString currentCalendar = QStringLiteral("current");
// One key means one draft at a time; its "requestId" tells whose it is.
inline const QString calendarDraft = QStringLiteral("draft");
inline const QString executionStatus = QStringLiteral("status");
inline const QString coverage = QStringLiteral("coverage");

}  // namespace verdane::practice_collection
