/*
 * Wires the course reads to the signed-in account and says which of them to drop after a change.
 * Most providers build a cache-first handle through one helper: it takes the repository, starts
 * the load in the container's tasks under a snapshot key, and disposes the handle with the
 * provider. The comparison is a plain live read without a snapshot key. All of them watch the
 * repository provider, which is null when signed out, and a read then ends in a sign-in failure.
 * The functions at the end invalidate groups of these providers according to what is known about
 * the change.
 */
#include "features/courses/application/courses_providers.h"

#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api_exception.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/platform/container_tasks.h"
#include "features/auth/application/auth_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/infrastructure/courses_repository.h"
#include "features/tavix/application/tavix_providers.h"

namespace verdane {
namespace {

// The repository a read runs on; signed out there is none.
template <typename T>
[[noreturn]] T courseSignedOutFailure() {
    throw UserApiException(QStringLiteral("请先登录"));
}

// As a coroutine it does not throw at the call: the exception is stored in the task and appears
// when the task is awaited. A signed-out read therefore fails along the same path as a failed
// request. The helper's return type exists only to give co_return an expression of type T.
template <typename T = Json>
QCoro::Task<T> courseSignedOut() {
    co_return courseSignedOutFailure<T>();
}

// T is the decoded type of the read and falls back to plain Json, which the check-ins and the
// course overview use. The read callable is copied into the loader, so whatever it captures must
// be held by value, as the keys and ids below are.
template <typename T = Json, typename Read>
std::shared_ptr<CacheFirstHandle<T>> courseCacheFirst(Ref& ref, QString snapshotKey, Read read) {
    // Repository and user are watched, so a change of account builds a new handle. The base URL
    // and the database are only read at this point and do not trigger a rebuild themselves.
    const std::shared_ptr<CoursesRepository> repository = ref.watch(coursesRepositoryProvider);
    const QString userId = *ref.watch(currentUserIdProvider);
    const QString baseUrl = ref.read(apiClientProvider)->httpClient()->options().baseUrl;
    const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
    // The account is captured as values, so the handle stays tied to the user and server it was
    // created for.
    auto handle = std::make_shared<CacheFirstHandle<T>>(
        [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
    // The task is started in the container's tasks, and the loader holds its own share of the
    // repository, so the repository stays alive for as long as the loader does.
    ref.read(containerTasksProvider)->start(handle->load(std::move(snapshotKey), [repository, read] {
              return repository ? read(*repository) : courseSignedOut<T>();
          }));
    // Tells a handle that is still loading that its provider has let go of it, for instance after
    // an invalidation.
    ref.onDispose([handle] { handle->dispose(); });
    return handle;
}

// Takes the read by shared pointer, which stays in the coroutine until the task is done. The guard
// turns an exception into an error value, so success and failure are both delivered through the
// same publish().
template <typename T>
QCoro::Task<> publishCourseLiveRead(std::shared_ptr<CourseLiveRead<T>> read, QCoro::Task<T> task) {
    const auto self = guardOf(read.get());
    auto guarded = AsyncValue<T>::guard(std::move(task));
    AsyncValue<T> outcome = co_await std::move(guarded);
    if (self) {
        self->publish(std::move(outcome));
    }
}

}  // namespace

// Builds the text that follows the prefix in a snapshot key. The ids are written under their field
// names, so course 3 with stage 7 is not confused with course 7 with stage 3.
QString familyKeyText(const CourseStageKey& key) {
    return courseRecordText(Json{{"courseId", key.courseId}, {"stageId", key.stageId}});
}
QString familyKeyText(const CourseTermKey& key) {
    return courseRecordText(Json{{"courseId", key.courseId}, {"stageId", key.stageId}, {"termId", key.termId}});
}
QString familyKeyText(const CourseAssignmentKey& key) {
    return courseRecordText(Json{{"assignmentId", key.assignmentId}, {"courseId", key.courseId}});
}
QString familyKeyText(const CourseSubmissionKey& key) {
    return courseRecordText(Json{{"courseId", key.courseId}, {"submissionId", json::toStd(key.submissionId)}});
}
// left and right are separate fields, so comparing the same two submissions in swapped order gives
// a different key.
QString familyKeyText(const CourseComparisonKey& key) {
    return courseRecordText(Json{{"courseId", key.courseId}, {"left", json::toStd(key.left)}, {"right", json::toStd(key.right)}});
}

const Provider<CoursesRepository> coursesRepositoryProvider{
    "coursesRepositoryProvider", [](Ref& ref) -> std::shared_ptr<CoursesRepository> {
        // Both values are watched: a sign-in, a sign-out or a new client replaces the repository,
        // and with it everything that watches this provider.
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
        if (isSignedOutUserId(userId)) {
            // Null is the signed-out state that dependants must test for before use;
            // courseCacheFirst and the comparison provider turn it into a failing read.
            return nullptr;
        }
        // The document owner is derived from server address and user id together, so the same user
        // id on two servers does not share drafts or journal entries.
        const QString owner = readAccountScope(client->httpClient()->options().baseUrl, userId);
        auto store = std::make_shared<AccountDocumentStore>(ref.read(databaseProvider), owner);
        return std::make_shared<CoursesRepository>(UserApi(client->httpClient(), userId), userId, std::move(store));
    }};

// The same repository object, seen only through its paged-list interface. It is null when signed
// out, just like the repository itself.
const Provider<CoursePagedLists> coursePagedListsProvider{
    "coursePagedListsProvider",
    [](Ref& ref) -> std::shared_ptr<CoursePagedLists> { return ref.watch(coursesRepositoryProvider); }};

// The snapshot key has no id, because the list belongs to the account as a whole, and the account
// is passed separately through the handle.
const Provider<CoursesRead> myCoursesProvider{"myCoursesProvider", [](Ref& ref) {
    return courseCacheFirst<std::vector<Course>>(ref, QStringLiteral("courses"), [](const CoursesRepository& r) { return r.courses(); });
}};

const Provider<CourseTermsRead> currentCourseTermsProvider{"currentCourseTermsProvider", [](Ref& ref) {
    return courseCacheFirst<std::vector<CourseTerm>>(ref, QStringLiteral("current-terms"),
                            [](const CoursesRepository& r) { return r.currentTerms(); });
}};

const Provider<CourseRead> globalCheckinsProvider{"globalCheckinsProvider", [](Ref& ref) {
    return courseCacheFirst(ref, QStringLiteral("checkins"), [](const CoursesRepository& r) { return r.checkins(); });
}};

// The course id is part of the snapshot key, for example course:12, so every course has its own
// snapshot. The prefix separates the kinds of read that share an id, such as stages:12 and
// credits:12.
const ResettableProviderFamily<CourseRead, qint64> courseOverviewProvider{
    "courseOverviewProvider",
    [](Ref& ref, const qint64& courseId) {
        return courseCacheFirst(ref, QStringLiteral("course:%1").arg(courseId),
                                [courseId](const CoursesRepository& r) { return r.overview(courseId); });
    },
    Lifetime::keepAlive};

const ResettableProviderFamily<CourseStagesRead, qint64> courseStagesProvider{
    "courseStagesProvider",
    [](Ref& ref, const qint64& courseId) {
        return courseCacheFirst<std::vector<CourseStage>>(ref, QStringLiteral("stages:%1").arg(courseId),
                                [courseId](const CoursesRepository& r) { return r.stages(courseId); });
    },
    Lifetime::keepAlive};

// Keyed by course and stage together, since the repository needs both ids to list the terms. The
// key is captured by value because the loader can run after this function has returned.
const ResettableProviderFamily<CourseTermsRead, CourseStageKey> courseTermsProvider{
    "courseTermsProvider",
    [](Ref& ref, const CourseStageKey& key) {
        return courseCacheFirst<std::vector<CourseTerm>>(ref, QStringLiteral("terms:") + familyKeyText(key),
                                [key](const CoursesRepository& r) { return r.terms(key.courseId, key.stageId); });
    },
    Lifetime::keepAlive};

// The prefix here is term:, against terms: for the list of a stage, which keeps one term's
// overview apart from that list.
const ResettableProviderFamily<CourseTermOverviewRead, CourseTermKey> courseTermOverviewProvider{
    "courseTermOverviewProvider",
    [](Ref& ref, const CourseTermKey& key) {
        return courseCacheFirst<CourseTermOverview>(ref, QStringLiteral("term:") + familyKeyText(key), [key](const CoursesRepository& r) {
            return r.termOverview(key.courseId, key.stageId, key.termId);
        });
    },
    Lifetime::keepAlive};

// No lifetime is passed here or for the three families below, so they follow the family's default,
// unlike the four above that ask for keepAlive.
const ResettableProviderFamily<CourseCreditsRead, qint64> courseCreditsProvider{
    "courseCreditsProvider", [](Ref& ref, const qint64& courseId) {
        return courseCacheFirst<CourseCredits>(ref, QStringLiteral("credits:%1").arg(courseId),
                                [courseId](const CoursesRepository& r) { return r.credits(courseId); });
    }};

const ResettableProviderFamily<CourseCreditAssignmentRead, CourseAssignmentKey> courseCreditAssignmentProvider{
    "courseCreditAssignmentProvider", [](Ref& ref, const CourseAssignmentKey& key) {
        return courseCacheFirst<CourseCreditAssignment>(ref, QStringLiteral("assignment:") + familyKeyText(key),
                                [key](const CoursesRepository& r) { return r.assignment(key.courseId, key.assignmentId); });
    }};

const ResettableProviderFamily<CourseSubmissionRead, CourseSubmissionKey> courseSubmissionProvider{
    "courseSubmissionProvider", [](Ref& ref, const CourseSubmissionKey& key) {
        return courseCacheFirst<CourseSubmission>(ref, QStringLiteral("submission:") + familyKeyText(key),
                                [key](const CoursesRepository& r) { return r.submission(key.courseId, key.submissionId); });
    }};

// Built without courseCacheFirst, so no snapshot key is involved. Each build creates a fresh read
// object, returns it at once and lets the started task publish into it later. Signed out, the task
// given is one that fails, so the reader gets an error and does not wait forever.
const ResettableProviderFamily<CourseComparisonRead, CourseComparisonKey> courseComparisonProvider{
    "courseComparisonProvider", [](Ref& ref, const CourseComparisonKey& key) {
        const std::shared_ptr<CoursesRepository> repository = ref.watch(coursesRepositoryProvider);
        auto read = std::make_shared<CourseComparisonRead>();
        ref.read(containerTasksProvider)
            ->start(publishCourseLiveRead(read, repository ? repository->comparison(key.courseId, key.left, key.right)
                                                           : courseSignedOut<CourseComparison>()));
        return read;
    }};

// The repository is taken by value, which keeps it alive in the coroutine until the answer is in,
// even if the provider is rebuilt meanwhile. It must not be null. No assignment id is passed, so
// the read covers the stage's term as a whole.
QCoro::Task<std::vector<CourseSubmission>> readCourseTermHistory(std::shared_ptr<CoursesRepository> repository,
                                                                  qint64 courseId, qint64 stageId, qint64 termId) {
    auto reading = repository->termSubmissions(courseId, stageId, termId);
    co_return co_await std::move(reading);
}

// Holds the repository for the duration of the read in the same way and needs a non-null one too,
// so a signed-out caller has to stop before calling. The page number is passed on unchanged.
QCoro::Task<CourseCreditLogPage> readCreditLogPage(std::shared_ptr<CoursesRepository> repository, int page) {
    auto reading = repository->creditLogPage(page);
    co_return co_await std::move(reading);
}

// The check-in id decides which form views are dropped: without one the submission counts as an
// assignment, with one as that check-in. The course id is optional and only adds the views of that
// single course. For course 12 without a check-in, the assignment views and the credits, overview
// and stages of course 12 are refreshed, and the check-in views are left alone.
void refreshPracticeSubmissionViews(ProviderContainer& container, std::optional<qint64> courseId,
                                    std::optional<qint64> checkinId) {
    if (!checkinId) {
        tavixAssignmentProvider.invalidateAll(container);
        tavixAssignmentSubmissionsProvider.invalidateAll(container);
        container.invalidate(tavixStagesProvider);
        container.invalidate(tavixOverviewProvider);
    } else {
        // Only the check-in that was submitted is dropped by its id; records and timelines are
        // dropped for all keys.
        container.invalidate(tavixCheckinProvider(*checkinId));
        tavixCheckinRecordsProvider.invalidateAll(container);
        tavixCheckinTimelineProvider.invalidateAll(container);
        container.invalidate(tavixCheckinHistoryCategoriesProvider);
        container.invalidate(tavixCheckinsProvider);
        container.invalidate(globalCheckinsProvider);
    }
    // Without a course id these three reads keep their values, since there is no key to address
    // them by.
    if (courseId) {
        container.invalidate(courseCreditsProvider(*courseId));
        container.invalidate(courseOverviewProvider(*courseId));
        container.invalidate(courseStagesProvider(*courseId));
    }
    // Done in every case and for all keys: these families need a stage or term id as well, which
    // this function does not receive.
    courseTermOverviewProvider.invalidateAll(container);
    courseTermsProvider.invalidateAll(container);
    container.invalidate(currentCourseTermsProvider);
}

// No course id is passed, so the families are dropped for every course, together with the lists of
// courses, current terms and check-ins that span courses.
void invalidateCourseChangeViews(ProviderContainer& container) {
    container.invalidate(myCoursesProvider);
    container.invalidate(currentCourseTermsProvider);
    courseOverviewProvider.invalidateAll(container);
    courseTermOverviewProvider.invalidateAll(container);
    courseCreditsProvider.invalidateAll(container);
    container.invalidate(globalCheckinsProvider);
}

// Invalidating the repository is enough to reach the course reads above, because each of them
// watches it directly or through courseCacheFirst. New reads then run on a newly built repository.
void invalidateCourseProviders(ProviderContainer& container) { container.invalidate(coursesRepositoryProvider); }

}  // namespace verdane
