#pragma once
// Two submissions of one assignment set against each other: both in full with
// the changed fields marked when both can be shown so, else one difference
// card per field.
#include "core/di/provider.h"
#include "features/courses/domain/course_entities.h"

#include <QBoxLayout>
#include <QWidget>

namespace verdane {

class CoursePageColumn;

// Two views side by side when at least `sideBySideWidth` is available, else one above the other.
class CourseSideBySide : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 900;
    CourseSideBySide(QWidget* first, QWidget* second, QWidget* parent = nullptr);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_ = nullptr;
};

class CourseComparisonPage : public QWidget {
    Q_OBJECT
public:
    CourseComparisonPage(ProviderContainer& container, qint64 courseId, QString left, QString right,
                         QWidget* parent = nullptr);

private:
    void render();
    QWidget* fullView(const CourseComparison& comparison);
    QWidget* differenceView(const CourseComparison& comparison);

    ProviderContainer& container_;
    qint64 courseId_;
    QString left_;
    QString right_;
    CoursePageColumn* page_ = nullptr;
    ProviderSubscription watch_;
};

}  // namespace verdane
