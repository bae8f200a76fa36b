#pragma once
// The stored key of a user's agreement to the AI draft: "ai_draft_consent_" +
// user id ("guest" when signed out) + "_" + the version of the consent text.
#include <QString>

namespace verdane {

inline const QString kAiDraftConsentVersion = QStringLiteral("2026-10-11");

inline QString aiDraftConsentStorageKey(const QString& userId) {
    return QStringLiteral("ai_draft_consent_") + userId + QLatin1Char('_') + kAiDraftConsentVersion;
}

}  // namespace verdane
