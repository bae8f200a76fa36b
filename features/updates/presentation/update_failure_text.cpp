/*
 * Words a failed update step by its error code, except for one code that reads differently when
 * the install step reported it.
 */
#include "features/updates/presentation/update_failure_text.h"

#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "core/platform/platform_channel.h"
#include "features/updates/domain/update_failure.h"

namespace verdane {

QString updateFailureText(const AppLocalizations& texts, const UpdateState& state) {
    const QString code = state.errorCode.value_or(QString());
    // Both conditions must hold; the same code from another step keeps its ordinary text.
    if (code == updateCode::buildUnsupported && state.failedStep == UpdatePhase::installing) {
        return featureError(texts, MissingPluginException(QStringLiteral("install")));
    }
    return updateErrorText(texts, code);
}

}  // namespace verdane
