/*
 * Shows two submissions of a course against each other. CourseComparisonPage listens to the
 * provider entry for its course and two submission ids, and each notice redraws the column from
 * that entry's state as an error, a placeholder or the comparison. If both submissions are there
 * in full, they go into a CourseSideBySide, which stacks or pairs them by its own width; otherwise
 * a list of field differences is drawn.
 */
#include "features/courses/presentation/pages/course_comparison_page.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_submission_rules.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_submission_body.h"
#include "features/courses/presentation/widgets/tavix_difference_card.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace verdane {

// Starts stacked, and resizeEvent() then picks the direction that fits. Equal stretch gives both
// sides the same share of the width in a row, and top alignment keeps a short side from being
// centred beside a long one.
CourseSideBySide::CourseSideBySide(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    setObjectName(QStringLiteral("course-side-by-side"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(16);
    layout_->addWidget(first, 1, Qt::AlignTop);
    layout_->addWidget(second, 1, Qt::AlignTop);
}

bool CourseSideBySide::sideBySide() const {
    return layout_->direction() == QBoxLayout::LeftToRight;
}

void CourseSideBySide::resizeEvent(QResizeEvent* event) {
    // A width exactly at the limit already counts as wide. The direction is set only when it
    // differs, so ordinary resizing does not trigger a change of layout.
    const QBoxLayout::Direction wanted =
        event->size().width() >= sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != wanted) {
        layout_->setDirection(wanted);
    }
    QWidget::resizeEvent(event);
}

CourseComparisonPage::CourseComparisonPage(ProviderContainer& container, qint64 courseId, QString left, QString right,
                                           QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), left_(std::move(left)), right_(std::move(right)) {
    setObjectName(QStringLiteral("course-comparison-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppRefreshAppBar({.title = appFeatureText(this, QStringLiteral("两次提交对比"))}));
    page_ = new CoursePageColumn(1180);
    layout->addWidget(page_, 1);
    // The listener covers later changes; the render() call after it draws the state as it is now.
    watch_ = container_.listen(courseComparisonProvider({courseId_, left_, right_}), [this] { render(); });
    render();
}

void CourseComparisonPage::render() {
    page_->clear();
    QVBoxLayout* column = page_->column();
    const CourseComparisonKey key{courseId_, left_, right_};
    const AsyncValue<CourseComparison> read = container_.read(courseComparisonProvider(key))->state();
    // The error is tested before the value, so it is shown even if the state also holds a value.
    // The retry captures the container and the key, not the page.
    if (read.hasError()) {
        ProviderContainer& container = container_;
        auto* error = new TavixErrorView(read.error(), [&container, key] {
            container.invalidate(courseComparisonProvider(key));
        });
        error->setObjectName(QStringLiteral("course-comparison-error"));
        column->addWidget(error);
    } else if (!read.hasValue()) {
        column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    } else {
        const CourseComparison& comparison = read.value();
        column->addWidget(comparison.bothInFull() ? fullView(comparison) : differenceView(comparison));
    }
    column->addStretch(1);
}

QWidget* CourseComparisonPage::fullView(const CourseComparison& comparison) {
    // One set serves both bodies, so they agree on which keys count as changed.
    const QSet<QString> changed = comparison.changedKeys();
    auto* view = new CourseSideBySide(new CourseSubmissionBody(container_, this, comparison.left(), changed),
                                      new CourseSubmissionBody(container_, this, comparison.right(), changed));
    view->setObjectName(QStringLiteral("course-comparison-full"));
    return view;
}

QWidget* CourseComparisonPage::differenceView(const CourseComparison& comparison) {
    QVBoxLayout* list = nullptr;
    // courseListBox() fills list through the reference, so list is null until this call.
    QWidget* box = courseListBox(list);
    box->setObjectName(QStringLiteral("course-comparison-differences"));
    auto* terms = new QHBoxLayout;
    // Left comes before right, the same order as in fullView().
    for (const CourseSubmission& side : {comparison.left(), comparison.right()}) {
        auto* term = courseLine(side.termName(), QStringLiteral("course-comparison-term"));
        term->setAlignment(Qt::AlignCenter);
        terms->addWidget(term, 1);
    }
    list->addLayout(terms);
    for (const Json& field : comparison.fields()) {
        list->addWidget(new TavixDifferenceCard(TavixFieldDifference::fromJson(field), this));
    }
    return box;
}

}  // namespace verdane
