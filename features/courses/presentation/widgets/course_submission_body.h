#pragma once
// The content of one submission without its page: who it belongs to, its
// status and time, why it was returned, the published grade with its comment
// and the ways to ask about it, the answers (changed fields marked) and the
// timeline of published grades.
#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"

#include <QSet>
#include <QWidget>

namespace verdane {

class CourseSubmissionBody : public QWidget {
    Q_OBJECT
public:
    // Texts follow the language of `look`, the view the body is made for.
    CourseSubmissionBody(ProviderContainer& container, const QWidget* look, CourseSubmission submission,
                         QSet<QString> changedFieldKeys = {}, QWidget* parent = nullptr);

private:
    QWidget* gradeCard(const CourseGrade& grade);
    QWidget* timeline(const std::vector<CourseGrade>& rows);

    ProviderContainer& container_;
    const AppLocalizations texts_;
    CourseSubmission submission_;
    OwnedTasks tasks_;
};

}  // namespace verdane
