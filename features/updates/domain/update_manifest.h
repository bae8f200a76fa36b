#pragma once
// A manifest that passed verification: its installers in manifest order and
// the instant after which it may not be used for downloading or installing.
#include "features/updates/domain/update_artifact.h"
#include "features/updates/domain/update_host.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace verdane {

struct UpdateManifest {
    QList<UpdateArtifact> artifacts;
    QDateTime expiresAt;

    // The installer for this host, or nullopt when the host is already
    // current; raises UpdateFailure (unsupported host, not published, more
    // than one candidate, a build below `minimumBuild`, a newer system needed).
    std::optional<UpdateArtifact> forHost(const UpdateHost& host, qint64 minimumBuild = 0) const;
};

}  // namespace verdane
