#pragma once
// The unpacking steps of voice packs and runtime bundles: verify the archive,
// write only the files we name into the staging folder, check that nothing
// is missing, and mark the folder. They block: the stores run them on a worker.
#include "features/read_aloud/domain/voice_pack_definition.h"

namespace verdane {

struct VoicePackLimits {
    qint64 unpackedBytes = 367001600;  // 350 MiB of required files together
};

struct VoiceRuntimeLimits {
    qint64 memberBytes = 104857600;  // 100 MiB per library
};

// A bzip2-compressed tar of an archive pack into `staging`; fails with "VOICE_PACK_...".
void installVoicePack(const QString& archivePath, const QString& stagingPath, const VoicePackDefinition& pack,
                      VoicePackLimits limits = {});

// A gzip-compressed tar of a runtime bundle into `staging`; fails with "VOICE_RUNTIME_...".
void installVoiceRuntime(const QString& archivePath, const QString& stagingPath, const VoiceRuntimeBundle& bundle,
                         VoiceRuntimeLimits limits = {});

// The marker file of an installed folder and what it must hold.
inline constexpr const char* verifiedMarkerName = "verified.sha256";
void writeVerifiedMarker(const QString& folder, const QString& sha256);

// The English pack's speaker facts.
namespace english_pack {
inline constexpr qint64 voicesBytes = 53790720;
inline constexpr qint64 keptVoicesBytes = 1566720;
inline constexpr qint64 modelWindow = 4096;
}  // namespace english_pack

}  // namespace verdane
