#pragma once
// The choice of two submissions to compare out of the shown history: two
// select fields, the first and second entry chosen at first; "对比" stays off
// while both name the same submission.
#include "features/courses/domain/course_entities.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QPushButton;

namespace verdane {

// The dialog's body: the two fields and the state of the compare action.
class CourseCompareChoice : public QWidget {
    Q_OBJECT
public:
    // Texts follow the language of `look`, the view the choice is made for.
    CourseCompareChoice(std::vector<CourseSubmission> shown, QPushButton* compare, const QWidget* look,
                        QWidget* parent = nullptr);
    const QString& first() const { return first_; }
    const QString& second() const { return second_; }
    void choose(int field, const QString& submissionId);

private:
    void rebuild();

    std::vector<CourseSubmission> shown_;
    QPushButton* compare_ = nullptr;
    const QWidget* look_ = nullptr;
    QString first_;
    QString second_;
};

// The two chosen submission ids, first on the left; none when cancelled.
QCoro::Task<std::optional<std::pair<QString, QString>>> chooseCourseComparison(QWidget* context,
                                                                               std::vector<CourseSubmission> shown);

}  // namespace verdane
