/*
 * Serves one report image per read, from the disk cache when it holds the file and otherwise from
 * the service. read() derives the folder and file name from hashes, looks on disk through
 * runBlocking, and sends a request only on a miss. A reply must pass the type and size check
 * before it is stored and returned. The two disk helpers run inside runBlocking, take all they
 * need as arguments and report trouble as a miss or by doing nothing.
 */
#include "features/course_services/infrastructure/course_summary_image_store.h"

#include "core/error/platform_errors.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/request_extra.h"
#include "core/network/http/http_client_exception.h"
#include "core/platform/blocking_work.h"
#include "core/storage/atomic_file_write.h"
#include "features/course_services/domain/course_summary_rules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <optional>

namespace verdane {
namespace {

// Gives nullopt for a file that is absent, cannot be opened or makes the read throw, so the caller
// has one case to handle: ask the service.
std::optional<QByteArray> cachedSummaryImage(const QString& path) {
    try {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    } catch (...) {
        return std::nullopt;
    }
}

void storeSummaryImage(const QString& folder, const QString& name, const QByteArray& bytes) {
    if (!QDir().mkpath(folder)) {
        return;
    }
    if (writeFileAtomically(QDir(folder).filePath(name), bytes)) {
        return;
    }
    std::vector<SummaryCacheFile> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        files.push_back({info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    summaryCacheTrim(std::move(files), name, [&folder](const QString& doomed) {
        return QFile::remove(QDir(folder).filePath(doomed));
    });
}

}  // namespace

CourseSummaryImageStore::CourseSummaryImageStore(UserApi api, QString baseUrl, QString root)
    : api_(std::move(api)), baseUrl_(std::move(baseUrl)), root_(std::move(root)) {}

QString CourseSummaryImageStore::folder() const {
    return QDir(root_).filePath(QStringLiteral("course-summary-images/") + summaryPairHash(baseUrl_, api_.userId()));
}

QString CourseSummaryImageStore::filePath(const QString& summaryId, const QString& imageId) const {
    return QDir(folder()).filePath(summaryPairHash(summaryId, imageId));
}

QCoro::Task<QByteArray> CourseSummaryImageStore::read(QString summaryId, QString imageId,
                                                      std::shared_ptr<CancelToken> cancel) const {
    // What is needed after the first co_await sits in locals or by-value parameters, so the
    // coroutine does not touch the store's members once it has been suspended. Keep it so when
    // adding steps.
    const UserApi api = api_;
    const QString userId = api.userId();
    // Checked ahead of the disk lookup, so a guest or an empty user id gets no image even when a
    // file for it exists.
    if (userId.isEmpty() || userId == QLatin1String("guest")) {
        throw UserApiException(QStringLiteral("请先登录"));
    }
    const QString folderPath = folder();
    const QString name = summaryPairHash(summaryId, imageId);
    const QString path = QDir(folderPath).filePath(name);
    auto looking = runBlocking([path] { return cachedSummaryImage(path); });
    const std::optional<QByteArray> cached = co_await std::move(looking);
    if (cached) {
        co_return *cached;
    }
    HttpOptions options;
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("image/*"));
    options.responseType = ResponseType::bytes;
    options.receiveTimeout = HttpTimeout(std::chrono::seconds(30));
    options.extra.insert(requestExtra::expectedUserId, userId);
    options.extra.insert(requestExtra::disableRetry, true);
    options.cancelToken = cancel;
    auto reading = api.client()->get(QStringLiteral("/course-summaries/") + apiPathSegment(summaryId) +
                                         QStringLiteral("/images/") + apiPathSegment(imageId),
                                     {}, options);
    const HttpResponse response = co_await std::move(reading);
    // A body of another type than bytes becomes an empty array, and a missing content type an
    // empty string; the check below then judges those values.
    const auto* body = std::get_if<QByteArray>(&response.data);
    const QByteArray bytes = body ? *body : QByteArray();
    const QStringList types = response.header(QStringLiteral("content-type"));
    const QByteArray type = types.isEmpty() ? QByteArray() : types.first().toUtf8();
    if (!summaryImageAccepted(type, bytes.size())) {
        throw FormatException(QStringLiteral("图片无法显示"));
    }
    // A read cancelled while the reply was under way ends here, before anything is written to
    // disk. The token may be null.
    if (cancel && cancel->isCancelled()) {
        throw HttpClientException::cancelled(response.requestOptions);
    }
    auto storing = runBlocking([folderPath, name, bytes] { storeSummaryImage(folderPath, name, bytes); });
    // The write is awaited, so the caller gets the bytes only when the attempt is over; an
    // exception from it is dropped.
    try {
        co_await std::move(storing);
    } catch (...) {
    }
    co_return bytes;
}

}  // namespace verdane
