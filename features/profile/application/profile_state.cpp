/*
 * Writes the profile state as one text, with flags as true or false and a missing value as null.
 */
#include "features/profile/application/profile_state.h"

namespace verdane {
namespace {

QString stateText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
QString stateFlag(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

QString ProfileState::toString() const {
    // The single arg call fills all six markers in one pass, so a percent marker inside a message
    // or URL is left as it stands.
    return QStringLiteral("ProfileState(isLoading: %1, isUploading: %2, userProfile: %3, failure: %4, "
                          "successMessage: %5, avatarUrl: %6)")
        .arg(stateFlag(isLoading), stateFlag(isUploading),
             userProfile ? userProfile->toString() : QStringLiteral("null"),
             failure ? failure->toString() : QStringLiteral("null"), stateText(successMessage),
             stateText(avatarUrl));
}

}  // namespace verdane
