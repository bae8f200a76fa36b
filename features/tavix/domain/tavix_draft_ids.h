#pragma once
// The ids of the Tavix form drafts: a check-in's draft holds "answers" and
// "requestFeedback"; an error report's draft holds "content".
#include <QString>

namespace verdane::TavixDraftIds {

inline QString checkin(qint64 checkinId) { return QStringLiteral("checkin:") + QString::number(checkinId); }
inline QString feedback(const QString& targetType, const QString& targetId) {
    return QStringLiteral("feedback:") + targetType + u':' + targetId;
}

}  // namespace verdane::TavixDraftIds
