#pragma once
// The newer installer the website's signed manifest offers this host, as the
// start-up check asks for it.
#include "features/updates/domain/update_artifact.h"
#include "features/updates/domain/update_host.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class UpdateService;

struct WebsiteUpdateOffer {
    UpdateHost host;
    UpdateArtifact artifact;
};

// The installer for this host; nothing when the host is current, or is no
// website build of "ANDROID", "WINDOWS" or "MACOS". Fails as the manifest read fails.
QCoro::Task<std::optional<WebsiteUpdateOffer>> websiteUpdateOffer(std::shared_ptr<UpdateService> updates);

}  // namespace verdane
