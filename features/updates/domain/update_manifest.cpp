/*
 * Picks the one installer that fits a host, then decides by build number whether it is an update
 * at all.
 */
#include "features/updates/domain/update_manifest.h"

#include "features/updates/domain/update_failure.h"

namespace verdane {

std::optional<UpdateArtifact> UpdateManifest::forHost(const UpdateHost& host, qint64 minimumBuild) const {
    if (!host.supported() || !host.websiteBuild()) {
        throw UpdateFailure(updateCode::buildUnsupported);
    }
    QList<UpdateArtifact> candidates;
    if (host.packageName == kUpdatePackageName) {
        for (const UpdateArtifact& artifact : artifacts) {
            if (artifact.platform == host.platform &&
                (artifact.architecture == QLatin1String("universal") || artifact.architecture == host.architecture)) {
                // Collects every match instead of stopping at the first: a "universal" installer
                // beside one for the host's own architecture is ambiguous and fails below.
                candidates.append(artifact);
            }
        }
    }
    if (candidates.isEmpty()) {
        throw UpdateFailure(updateCode::notPublished);
    }
    if (candidates.size() > 1) {
        throw UpdateFailure(updateCode::manifestInvalid);
    }
    const UpdateArtifact& candidate = candidates.front();
    if (candidate.build < minimumBuild) {
        throw UpdateFailure(updateCode::notPublished);
    }
    // Comes before the system check, so a host at build 40 offered build 40 counts as current even
    // if that build needs a newer system.
    if (host.build >= candidate.build) {
        return std::nullopt;
    }
    if (candidate.minimumSystem > host.systemVersion) {
        throw UpdateFailure(updateCode::systemUnsupported);
    }
    return candidate;
}

}  // namespace verdane
