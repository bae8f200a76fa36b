#pragma once
// The Cantonese pack, fetched file by file into a staging folder: each file
// capped at its listed size and checked against its digest, the dictionaries
// and licence texts taken from the package archive, which is then deleted,
// and the folder marked.
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "features/read_aloud/domain/voice_pack_definition.h"

#include <QCoroTask>

#include <functional>

namespace verdane {

struct CantonesePackLimits {
    qint64 memberBytes = 3145728;  // 3 MiB per dictionary or licence text
};

// `progress` gets the fraction of all bytes received so far.
QCoro::Task<> downloadCantonesePack(std::shared_ptr<CancelToken> token, std::shared_ptr<HttpClient> client,
                                    std::function<void(double)> progress, QString staging,
                                    QList<CantonesePackFile> files, QString marker, CantonesePackLimits limits = {});

// The package archive's members into `staging`, blocking; fails with "VOICE_PACK_DICTIONARY".
void extractCantoneseDictionaries(const QString& packagePath, const QString& staging, CantonesePackLimits limits);

}  // namespace verdane
