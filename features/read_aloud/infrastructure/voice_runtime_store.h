#pragma once
// The native libraries the downloaded voices need, one bundle per kind:
// downloaded, verified archive and library by library, and installed into a
// folder of their own. Installs of one bundle run one at a time, in this
// process and across processes (a file lock beside the folder).
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "features/read_aloud/domain/voice_pack_definition.h"
#include "features/read_aloud/infrastructure/voice_archive_installers.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace verdane {

class VoiceRuntimeStore {
public:
    static constexpr qint64 archiveCap = 157286400;  // 150 MiB

    explicit VoiceRuntimeStore(QString root, qint64 archiveBytes = archiveCap, VoiceRuntimeLimits limits = {});

    const QString& root() const { return root_; }
    // The bundle's folder when it is installed and every library matches its digest.
    QCoro::Task<std::optional<QString>> installedPath(VoiceRuntimeBundle bundle) const;
    // Ends when the bundle is installed. A bundle this build does not pin is
    // refused ("VOICE_RUNTIME_CHECKSUM") before any request.
    QCoro::Task<> download(VoiceRuntimeBundle bundle, std::shared_ptr<HttpClient> client,
                           std::shared_ptr<CancelToken> token, std::function<void(double)> progress);

    // The installation rule, blocking (it hashes every library).
    static bool installedBlocking(const QString& folder, const VoiceRuntimeBundle& bundle);

private:
    QCoro::Task<> lockedInstall(VoiceRuntimeBundle bundle, std::shared_ptr<HttpClient> client,
                                std::shared_ptr<CancelToken> token, std::function<void(double)> progress);

    QString root_;
    qint64 archiveBytes_;
    VoiceRuntimeLimits limits_;
};

}  // namespace verdane
