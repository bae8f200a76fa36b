#pragma once
// Course summaries in the container: one summary read cache-first, the
// favourites kept on this device, and the report images with their disk cache.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/network/snapshots/cache_first.h"
#include "features/course_services/domain/course_summary.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace verdane {

class CancelToken;
class CourseServiceRepository;
class CourseSummaryImageStore;

using CourseSummariesRead = CacheFirstHandle<std::vector<CourseSummary>>;
// The published summaries of the user in the service's order, cache-first under "course-summaries".
extern const Provider<CourseSummariesRead> courseSummariesProvider;

using CourseSummaryRead = CacheFirstHandle<CourseSummary>;
// A published summary by its id, cache-first under "course-summary:" + id.
extern const ProviderFamily<CourseSummaryRead, QString> courseSummaryProvider;

// The favourite summary ids of this device.
class CourseSummaryFavorites : public StateNotifier<AsyncValue<QSet<QString>>> {
    Q_OBJECT
public:
    CourseSummaryFavorites(std::shared_ptr<CourseServiceRepository> repository, QString collection);
    QCoro::Task<> load();
    // Makes the summary a favourite or not; throws the store's failure.
    QCoro::Task<> set(QString summaryId, bool favorite);

private:
    std::shared_ptr<CourseServiceRepository> repository_;
    QString collection_;
};
extern const Provider<CourseSummaryFavorites> courseSummaryFavoritesProvider;

// One report image; the request is cancelled when nothing watches it any more.
class CourseSummaryImageRead : public StateNotifier<AsyncValue<QByteArray>> {
    Q_OBJECT
public:
    CourseSummaryImageRead();
    ~CourseSummaryImageRead() override;
    QCoro::Task<> load(std::shared_ptr<CourseSummaryImageStore> store, QString summaryId, QString imageId);
    void dispose() override;

private:
    std::shared_ptr<CancelToken> cancel_;
};
// Keyed by courseSummaryImageKey(imageId, summaryId).
extern const ProviderFamily<CourseSummaryImageRead, QString> courseSummaryImageProvider;
QString courseSummaryImageKey(const QString& imageId, const QString& summaryId);

}  // namespace verdane
