#pragma once
// The business e-mail box's local rules: which addresses and codes may go to
// the service, and what the page derives from the e-mail state and the
// verification record at every redraw.
#include "features/messages/domain/business_email_entities.h"

#include <QString>

#include <optional>

namespace verdane {

inline constexpr qsizetype kBusinessEmailLimit = 254;
inline constexpr qint64 kBusinessEmailCooldownMs = 60000;

// `address` already trimmed.
bool validBusinessEmail(const QString& address);
// Exactly six ASCII digits, nothing trimmed.
bool validVerificationCode(const QString& code);

struct BusinessEmailView {
    bool verified = false;
    std::optional<EmailChallenge> challenge;
    int cooldown = 0;  // seconds, 0..60
    bool awaitingOutcome = false;
    bool challengeClosed = false;
};

BusinessEmailView businessEmailView(const std::optional<BusinessMailbox>& mailbox,
                                    const std::optional<BusinessEmailRecord>& verificationRecord, qint64 nowMs);

// A challenge's status as the Simplified-Chinese source text the page shows.
QString challengeStatusSource(const QString& status);

}  // namespace verdane
