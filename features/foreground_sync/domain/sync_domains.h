#pragma once
// The data domains of the service's change feed, by the names it sends.
#include <QString>

#include <set>

namespace verdane {

using SyncDomainSet = std::set<QString>;

namespace syncDomain {
inline const QString actions = QStringLiteral("ACTIONS");
inline const QString goals = QStringLiteral("GOALS");
inline const QString commitments = QStringLiteral("COMMITMENTS");
inline const QString practice = QStringLiteral("PRACTICE");
inline const QString inspirations = QStringLiteral("INSPIRATIONS");
inline const QString courses = QStringLiteral("COURSES");
inline const QString servicePoints = QStringLiteral("SERVICE_POINTS");
inline const QString balance = QStringLiteral("BALANCE");
inline const QString aiFeedback = QStringLiteral("AI_FEEDBACK");
inline const QString aiConversations = QStringLiteral("AI_CONVERSATIONS");
inline const QString notifications = QStringLiteral("NOTIFICATIONS");
// Never sent by the service: the client marks it after balance and course changes.
inline const QString profile = QStringLiteral("PROFILE");
}  // namespace syncDomain

// The eleven domains the service may report.
const SyncDomainSet& knownSyncDomains();

}  // namespace verdane
