#pragma once
// The link a user's own invitation code is shared with: https, the host of
// the service's web address (the update manifest's host), the path "/" and
// the query "invitationCode" = the code as given. A blank code fails with
// FormatException "缺少本人邀请码".
#include "core/platform/api_config.h"

#include <QString>

namespace verdane {

QString practiceInvitationUrl(const QString& code, const ApiConfig& config = ApiConfig::fromEnvironment());
// The same link on the given web host.
QString practiceInvitationUrlOnHost(const QString& webHost, const QString& code);
// The code a link carries, decoded; empty when it carries none.
QString practiceInvitationCodeOf(const QString& invitationUrl);
// The host the link points at ("verdane.app").
QString practiceWebHost(const ApiConfig& config = ApiConfig::fromEnvironment());

}  // namespace verdane
