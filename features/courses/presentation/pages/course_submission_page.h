#pragma once
// One submission: its status, published grade and comment, the answers as
// sent, and the way to the course AI service of the submission.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QWidget>

namespace verdane {

class CoursePageColumn;

class CourseSubmissionPage : public QWidget {
    Q_OBJECT
public:
    CourseSubmissionPage(ProviderContainer& container, qint64 courseId, QString submissionId, QWidget* parent = nullptr);

private:
    void render();

    ProviderContainer& container_;
    qint64 courseId_;
    QString submissionId_;
    CoursePageColumn* page_;
    ProviderSubscription watch_;
};

// Every submission of one term, across its assignments.
class CourseTermHistoryPage : public QWidget {
    Q_OBJECT
public:
    CourseTermHistoryPage(ProviderContainer& container, qint64 courseId, qint64 stageId, qint64 termId, QString title,
                          QWidget* parent = nullptr);
    QCoro::Task<> refresh();

private:
    ProviderContainer& container_;
    qint64 courseId_, stageId_, termId_;
    QString accountUserId_;
    CoursePageColumn* page_;
};

}  // namespace verdane
