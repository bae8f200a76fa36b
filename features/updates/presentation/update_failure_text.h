#pragma once
// What the update page says about a failed step.
#include "core/localization/app_localizations.h"
#include "features/updates/application/update_phase.h"

#include <QString>

namespace verdane {

// The failure text of the state's code. An install step that this system
// cannot run (the build is a website build, but nothing here starts an
// installer) is unavailable on this device, not a build of another channel.
QString updateFailureText(const AppLocalizations& texts, const UpdateState& state);

}  // namespace verdane
