#pragma once
// Downloads of voice packs and runtimes: https only, through a client of the
// caller's, streamed into a file with progress, and the SHA-256 of files
// computed on a worker thread.
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace verdane {

// (received bytes, total bytes or -1) after every chunk.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// The client the stores download with: no interceptors, 30 s to connect, 60 s between bytes.
std::shared_ptr<HttpClient> makeSpeechDownloadClient();

// Streams `url` into `path`; refuses an address that is not https. Fails with
// the client's cancellation error when `token` is cancelled.
QCoro::Task<> downloadToFile(std::shared_ptr<HttpClient> client, QString url, QString path,
                             std::shared_ptr<CancelToken> token, DownloadProgress progress);

// The lowercase hexadecimal SHA-256 of a file, read on a worker; none when it cannot be read.
QCoro::Task<std::optional<QString>> fileSha256(QString path);
std::optional<QString> fileSha256Blocking(const QString& path);

// Raises the client's cancellation error with the token's reason when it is cancelled.
void throwIfCancelled(const std::shared_ptr<CancelToken>& token);

// Whether `error` is the client's cancellation error.
bool isDownloadCancellation(const std::exception_ptr& error);

// The "VOICE_PACK_..." and "VOICE_RUNTIME_..." failures travel as format errors.
[[noreturn]] void failInstall(const char* code);

}  // namespace verdane
