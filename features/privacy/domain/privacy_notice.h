#pragma once
// The privacy notice the user must accept before anything goes online.
#include <chrono>

namespace verdane {

// One value for the whole installation, kept in the preferences store.
inline constexpr const char* privacyNoticeAcceptedRevisionKey = "privacy_notice_accepted_revision";
// Publishing a new revision asks every user again.
inline constexpr const char* currentPrivacyNoticeRevision = "2026-10-19";
// How long storing (or restoring) the choice may take.
inline constexpr std::chrono::milliseconds privacyConsentWriteLimit{5000};

}  // namespace verdane
