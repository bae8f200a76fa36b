/*
 * Supplies published course summaries, the user's favourite ids and the summaries' images.
 * Summaries go through cache-first handles, while favourites and images are notifiers that begin
 * as loading and turn into data or an error. Each provider watches the course-service repository,
 * so a change of account rebuilds it, and starts its load as a container task without waiting. An
 * unpublished summary is left out of the list but is an error when asked for by id.
 */
#include "features/course_services/application/course_summary_providers.h"

#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/api_path_segment.h"
#include "core/platform/container_tasks.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/course_summary_rules.h"
#include "features/course_services/infrastructure/course_summary_image_store.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_paged_lists.h"

#include <QDir>

namespace verdane {
namespace {

// An answer with another id, one not yet published and one without text content all end in the
// same exception. An answer for "b" to a request for "a" is thus refused and does not reach the
// handle as data.
QCoro::Task<CourseSummary> readCourseSummary(std::shared_ptr<CourseServiceRepository> repository, QString summaryId) {
    auto reading = repository->courseSummary(summaryId);
    Json summary = co_await std::move(reading);
    // A missing id becomes null here, which equals no string, so it fails the comparison instead
    // of throwing. A numeric 7 differs from "7" as well.
    const bool sameId = summary.value("summaryId", Json()) == Json(json::toStd(summaryId));
    // contains() goes first because [] on this non-const object would insert a null under a
    // missing key.
    const bool hasContent = summary.contains("content") && summary["content"].is_string();
    if (!sameId || !summaryIsPublished(summary) || !hasContent) {
        throw UserApiException(QStringLiteral("总结尚未发布，暂不可读取"));
    }
    co_return CourseSummary::fromJson(summary);
}

// Every page of "/course-summaries" through the courses repository's walk,
// the published ones kept in the service's order.
QCoro::Task<std::vector<CourseSummary>> readCourseSummaries(std::shared_ptr<CoursePagedLists> courses) {
    // Checked inside the read and not in the provider, so the handle is still built and the
    // refusal reaches the page as a failed load.
    if (!courses) {
        throw UserApiException(QStringLiteral("请先登录"));
    }
    auto reading = courses->allPages(QStringLiteral("/course-summaries"), QStringLiteral("summaryId"));
    const Json items = co_await std::move(reading);
    std::vector<CourseSummary> summaries;
    for (const Json& item : items) {
        // Tested before parsing, so an unpublished entry never goes through fromJson().
        if (summaryIsPublished(item)) {
            summaries.push_back(CourseSummary::fromJson(item));
        }
    }
    co_return summaries;
}

// Read without a watch, because the repository these providers watch is itself rebuilt when the
// client changes.
QString courseSummaryBaseUrl(Ref& ref) { return ref.read(apiClientProvider)->httpClient()->options().baseUrl; }

}  // namespace

const Provider<CourseSummariesRead> courseSummariesProvider{
    "courseSummariesProvider",
    [](Ref& ref) {
        const std::shared_ptr<CourseServiceRepository> repository = ref.watch(courseServiceRepositoryProvider);
        // Watched too, so a list built while this was null is built again once there is something
        // to read from.
        const std::shared_ptr<CoursePagedLists> courses = ref.watch(coursePagedListsProvider);
        const QString baseUrl = courseSummaryBaseUrl(ref);
        const QString userId = repository->userId();
        const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
        auto handle = std::make_shared<CourseSummariesRead>(
            [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
        ref.read(containerTasksProvider)->start(handle->load(QStringLiteral("course-summaries"), [courses] {
            return readCourseSummaries(courses);
        }));
        return handle;
    },
    Lifetime::autoDispose};

const ProviderFamily<CourseSummaryRead, QString> courseSummaryProvider{
    "courseSummaryProvider",
    [](Ref& ref, const QString& summaryId) {
        const std::shared_ptr<CourseServiceRepository> repository = ref.watch(courseServiceRepositoryProvider);
        const QString baseUrl = courseSummaryBaseUrl(ref);
        const QString userId = repository->userId();
        const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
        auto handle = std::make_shared<CourseSummaryRead>(
            [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
        // The key is "course-summary:" plus the id, so summary "42" has its own cache entry beside
        // the list's "course-summaries". The closure copies the id, which is only a reference
        // here, as the read may outlast this call.
        ref.read(containerTasksProvider)
            ->start(handle->load(QStringLiteral("course-summary:") + summaryId,
                                 [repository, summaryId] { return readCourseSummary(repository, summaryId); }));
        return handle;
    },
    Lifetime::autoDispose};

CourseSummaryFavorites::CourseSummaryFavorites(std::shared_ptr<CourseServiceRepository> repository, QString collection)
    : StateNotifier<AsyncValue<QSet<QString>>>(AsyncValue<QSet<QString>>::loading()),
      repository_(std::move(repository)), collection_(std::move(collection)) {}

// The outcome is gathered locally and written once, if the notifier still exists. State does not
// go back to loading, so a repeated load keeps the old ids until the answer comes; a failure then
// replaces them with the error.
QCoro::Task<> CourseSummaryFavorites::load() {
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    std::optional<AsyncValue<QSet<QString>>> outcome;
    try {
        auto listing = repository->favorites(collection_);
        const std::vector<Json> favorites = co_await std::move(listing);
        QSet<QString> ids;
        for (const Json& favorite : favorites) {
            // On a const value [] requires the key to exist, so contains() must come first.
            // Entries without a string id are skipped and do not fail the load.
            if (favorite.contains("summaryId") && favorite["summaryId"].is_string()) {
                ids.insert(json::toQt(favorite["summaryId"].get<std::string>()));
            }
        }
        outcome.emplace(AsyncValue<QSet<QString>>::data(std::move(ids)));
    } catch (...) {
        outcome.emplace(AsyncValue<QSet<QString>>::error(std::current_exception()));
    }
    if (self) {
        setState(std::move(*outcome));
    }
}

// Leaves the state as it was: the set of ids changes only with another load(). A failed write is
// thrown to the caller and not shown through the notifier.
QCoro::Task<> CourseSummaryFavorites::set(QString summaryId, bool favorite) {
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    auto writing = repository->setFavorite(collection_, std::move(summaryId), favorite);
    co_await std::move(writing);
}

const Provider<CourseSummaryFavorites> courseSummaryFavoritesProvider{
    "courseSummaryFavoritesProvider",
    [](Ref& ref) {
        const std::shared_ptr<CourseServiceRepository> repository = ref.watch(courseServiceRepositoryProvider);
        // The server's address is part of the collection's name, so favourites made at one server
        // do not appear at another.
        auto favorites = std::make_shared<CourseSummaryFavorites>(
            repository, QStringLiteral("course-summary.favorites:") + courseSummaryBaseUrl(ref));
        ref.read(containerTasksProvider)->start(favorites->load());
        return favorites;
    },
    Lifetime::autoDispose};

CourseSummaryImageRead::CourseSummaryImageRead()
    : StateNotifier<AsyncValue<QByteArray>>(AsyncValue<QByteArray>::loading()),
      cancel_(std::make_shared<CancelToken>()) {}

// Cancelled here as well as in dispose(), so a handle destroyed without being disposed also stops
// its read.
CourseSummaryImageRead::~CourseSummaryImageRead() { cancel_->cancel(QStringLiteral("PAGE_DISPOSED")); }

void CourseSummaryImageRead::dispose() {
    cancel_->cancel(QStringLiteral("PAGE_DISPOSED"));
    StateNotifier<AsyncValue<QByteArray>>::dispose();
}

QCoro::Task<> CourseSummaryImageRead::load(std::shared_ptr<CourseSummaryImageStore> store, QString summaryId,
                                           QString imageId) {
    const auto self = guardOf(this);
    // The coroutine shares the token, which therefore stays valid for the read if this object is
    // destroyed during the wait. Whatever a cancelled read then returns or throws, the guard keeps
    // it from the state.
    const std::shared_ptr<CancelToken> cancel = cancel_;
    std::optional<AsyncValue<QByteArray>> outcome;
    try {
        auto reading = store->read(summaryId, imageId, cancel);
        outcome.emplace(AsyncValue<QByteArray>::data(co_await std::move(reading)));
    } catch (...) {
        outcome.emplace(AsyncValue<QByteArray>::error(std::current_exception()));
    }
    if (self) {
        setState(std::move(*outcome));
    }
}

// A family takes one key, so both ids are packed into a JSON array, image first. Quoting keeps
// pairs apart that a plain separator would merge: "a,b" with "c" differs from "a" with "b,c".
QString courseSummaryImageKey(const QString& imageId, const QString& summaryId) {
    return json::dump(Json::array({json::toStd(imageId), json::toStd(summaryId)}));
}

const ProviderFamily<CourseSummaryImageRead, QString> courseSummaryImageProvider{
    "courseSummaryImageProvider",
    [](Ref& ref, const QString& key) {
        const std::shared_ptr<CourseServiceRepository> repository = ref.watch(courseServiceRepositoryProvider);
        // Unpacks in the order courseSummaryImageKey() packs. A key that is not JSON gives two
        // empty ids; one that parses must be an array of two strings, as the indexing and get()
        // rely on it.
        const std::optional<Json> pair = json::parse(key);
        const QString imageId = pair ? json::toQt((*pair)[0].get<std::string>()) : QString();
        const QString summaryId = pair ? json::toQt((*pair)[1].get<std::string>()) : QString();
        std::shared_ptr<CourseSummaryImageStore> store = repository->summaryImages(courseSummaryBaseUrl(ref), QDir::tempPath());
        auto read = std::make_shared<CourseSummaryImageRead>();
        // The store moves into the load's frame and is held there until the read ends; the
        // returned handle does not own it.
        ref.read(containerTasksProvider)->start(read->load(std::move(store), summaryId, imageId));
        return read;
    },
    Lifetime::autoDispose};

}  // namespace verdane
