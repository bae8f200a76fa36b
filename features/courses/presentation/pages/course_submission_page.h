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
    // Reads the submission again; a failure shows in place of it.
    QCoro::Task<> refresh();

private:
    void render();

    ProviderContainer& container_;
    qint64 courseId_;
    QString submissionId_;
    CoursePageColumn* page_ = nullptr;
    ProviderSubscription watch_;
};

}  // namespace verdane
