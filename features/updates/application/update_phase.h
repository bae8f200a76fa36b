#pragma once
// The steps of one self-update, in their order, and what the update page shows of it.
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "features/updates/domain/update_artifact.h"
#include "features/updates/domain/update_host.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane {

enum class UpdatePhase { idle, checking, latest, available, downloading, paused, ready, installing, installerOpened, failed };

struct UpdateState {
    UpdatePhase phase = UpdatePhase::idle;
    // The host as last read.
    std::optional<UpdateHost> host;
    // The installer for this host from the last check; none when up to date.
    std::optional<UpdateArtifact> artifact;
    std::optional<QDateTime> expiresAt;
    // The proved installer in the cache, once known.
    std::optional<QString> downloadedFile;
    // The last download progress; kept across checks.
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    std::optional<QString> errorCode;
    // The step that failed (checking, downloading or installing); none when a
    // report of the native side arrived outside one.
    std::optional<UpdatePhase> failedStep;
    // "permissionRequired", "macosUpdaterOpened" or the runner's text.
    std::optional<QString> installResult;
    std::optional<ErrorDetailsSnapshot> errorDetails;

    bool busy() const {
        return phase == UpdatePhase::checking || phase == UpdatePhase::downloading || phase == UpdatePhase::installing;
    }
};

}  // namespace verdane
