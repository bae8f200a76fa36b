#pragma once
// The course programme's entries of the container: the repository of the
// signed-in account at the current server (none when signed out) and its
// cache-first reads. A read's entry is a CacheFirstHandle: the stored
// answer of its key shows at once, the live read replaces it.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/resettable_provider_family.h"
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/network/snapshots/cache_first.h"
#include "features/courses/domain/course_entities.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CoursePagedLists;
class CoursesRepository;

using CourseRead = CacheFirstHandle<Json>;
using CoursesRead = CacheFirstHandle<std::vector<Course>>;
using CourseStagesRead = CacheFirstHandle<std::vector<CourseStage>>;
using CourseTermsRead = CacheFirstHandle<std::vector<CourseTerm>>;
using CourseTermOverviewRead = CacheFirstHandle<CourseTermOverview>;
using CourseCreditsRead = CacheFirstHandle<CourseCredits>;
using CourseSubmissionRead = CacheFirstHandle<CourseSubmission>;
using CourseCreditAssignmentRead = CacheFirstHandle<CourseCreditAssignment>;

// A read that is never cached: loading, then the value or the failure.
template <typename T>
class CourseLiveRead : public StateNotifier<AsyncValue<T>> {
public:
    CourseLiveRead() : StateNotifier<AsyncValue<T>>(AsyncValue<T>::loading()) {}
    void publish(AsyncValue<T> value) { this->setState(std::move(value)); }
};
using CourseComparisonRead = CourseLiveRead<CourseComparison>;

struct CourseStageKey {
    qint64 courseId = 0;
    qint64 stageId = 0;
};
struct CourseTermKey {
    qint64 courseId = 0;
    qint64 stageId = 0;
    qint64 termId = 0;
};
struct CourseAssignmentKey {
    qint64 assignmentId = 0;
    qint64 courseId = 0;
};
struct CourseSubmissionKey {
    qint64 courseId = 0;
    QString submissionId;
};
struct CourseComparisonKey {
    qint64 courseId = 0;
    QString left;
    QString right;
};
// "(courseId: 12, stageId: 4, termId: 31)": the fields in alphabetical order.
QString familyKeyText(const CourseStageKey& key);
QString familyKeyText(const CourseTermKey& key);
QString familyKeyText(const CourseAssignmentKey& key);
QString familyKeyText(const CourseSubmissionKey& key);
QString familyKeyText(const CourseComparisonKey& key);

// Null while nobody is signed in; rebuilt for another user or server.
extern const Provider<CoursesRepository> coursesRepositoryProvider;
// The same repository for the features that walk a paged list of the programme.
extern const Provider<CoursePagedLists> coursePagedListsProvider;

extern const Provider<CoursesRead> myCoursesProvider;
extern const Provider<CourseTermsRead> currentCourseTermsProvider;
extern const Provider<CourseRead> globalCheckinsProvider;
extern const ResettableProviderFamily<CourseRead, qint64> courseOverviewProvider;
extern const ResettableProviderFamily<CourseStagesRead, qint64> courseStagesProvider;
extern const ResettableProviderFamily<CourseTermsRead, CourseStageKey> courseTermsProvider;
extern const ResettableProviderFamily<CourseTermOverviewRead, CourseTermKey> courseTermOverviewProvider;
extern const ResettableProviderFamily<CourseCreditsRead, qint64> courseCreditsProvider;
extern const ResettableProviderFamily<CourseCreditAssignmentRead, CourseAssignmentKey> courseCreditAssignmentProvider;
extern const ResettableProviderFamily<CourseSubmissionRead, CourseSubmissionKey> courseSubmissionProvider;
extern const ResettableProviderFamily<CourseComparisonRead, CourseComparisonKey> courseComparisonProvider;

// Every submission of a term, read afresh (the term history page).
QCoro::Task<std::vector<CourseSubmission>> readCourseTermHistory(std::shared_ptr<CoursesRepository> repository, qint64 courseId,
                                        qint64 stageId, qint64 termId);

// One page (from 1) of the credit ledger; the page is the last unless "last" is exactly false.
QCoro::Task<CourseCreditLogPage> readCreditLogPage(std::shared_ptr<CoursesRepository> repository, int page);

// Invalidates what a confirmed submission (no check-in id) or a finished
// check-in changes, and the course's own reads when a course id is given.
void refreshPracticeSubmissionViews(ProviderContainer& container, std::optional<qint64> courseId,
                                    std::optional<qint64> checkinId = std::nullopt);

// What the change feed refreshes on a course change.
void invalidateCourseChangeViews(ProviderContainer& container);

// Every course read and the repository (sign-in and sign-out clean-ups).
void invalidateCourseProviders(ProviderContainer& container);

}  // namespace verdane
