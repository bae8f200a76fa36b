#pragma once
// The check of the token the native push side hands over before it is
// registered with the service. The domain under which the Windows push
// service issues channel URLs is a setting; an empty one refuses every
// Windows token.
#include <QString>

namespace verdane {

// The built-in channel domain of the Windows push notification service.
inline const QString kDefaultWindowsChannelDomain = QStringLiteral("notify.windows.com");

// Returns normally, or throws FormatException with the refusal's message.
void validateNativeToken(const QString& platform, const QString& token,
                         const QString& windowsChannelDomain = kDefaultWindowsChannelDomain);

}  // namespace verdane
