#pragma once
// Every submission of one term, across its assignments, read afresh on each
// visit and refresh; each opens its submission page.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"
#include "features/courses/presentation/widgets/course_record_list.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

namespace verdane {

// The rows of the history: "loading" while nothing is read, "error" for a
// failure, "empty" for no submission, else one per submission in the order given.
std::vector<CourseListEntry> courseTermHistoryEntries(const AsyncValue<std::vector<CourseSubmission>>& history);

class CourseTermHistoryPage : public QWidget {
    Q_OBJECT
public:
    CourseTermHistoryPage(ProviderContainer& container, qint64 courseId, qint64 stageId, qint64 termId, QString title,
                          QWidget* parent = nullptr);
    QCoro::Task<> refresh();
    CourseRecordList* list() const { return list_; }

private:
    void show(AsyncValue<std::vector<CourseSubmission>> history);
    void showAccountChanged();
    QWidget* row(const CourseListEntry& entry);

    ProviderContainer& container_;
    qint64 courseId_, stageId_, termId_;
    QString accountUserId_;
    CourseRecordList* list_ = nullptr;
    AsyncValue<std::vector<CourseSubmission>> history_ = AsyncValue<std::vector<CourseSubmission>>::loading();
    int reads_ = 0;
    ProviderSubscription userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
