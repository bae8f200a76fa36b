/*
 * Shows a single course submission, read through a provider keyed by course and submission id. The
 * constructor subscribes before its first render, and each notification rebuilds the whole column
 * from the provider's current state, so the page keeps no submission of its own. The app bar and
 * the page column share one refresh, which drops the cached read and waits for its replacement to
 * settle.
 */
#include "features/courses/presentation/pages/course_submission_page.h"

#include "core/localization/app_inline_text.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_submission_body.h"

#include <QVBoxLayout>

namespace verdane {

CourseSubmissionPage::CourseSubmissionPage(ProviderContainer& container, qint64 courseId, QString submissionId,
                                           QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), submissionId_(std::move(submissionId)) {
    setObjectName(QStringLiteral("course-submission-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppRefreshAppBar({.title = appInlineText(this, "提交详情", "提交詳情", "Submission details"),
                                            .refresh = [this] { return refresh(); }}));
    page_ = new CoursePageColumn(1180, [this] { return refresh(); });
    layout->addWidget(page_, 1);
    watch_ = container_.listen(courseSubmissionProvider({courseId_, submissionId_}), [this] { render(); });
    render();
}

void CourseSubmissionPage::render() {
    page_->clear();
    QVBoxLayout* column = page_->column();
    const AsyncValue<CourseSubmission> read = container_.read(courseSubmissionProvider({courseId_, submissionId_}))->state();
    column->addWidget(courseReadView(this, read, [this](const CourseSubmission& submission) -> QWidget* {
        return new CourseSubmissionBody(container_, this, submission);
    }));
    column->addStretch(1);
}

QCoro::Task<> CourseSubmissionPage::refresh() {
    // The container reference and the key are held as locals, so nothing after the wait goes
    // through the page, which may be gone by then.
    ProviderContainer& container = container_;
    const CourseSubmissionKey key{courseId_, submissionId_};
    container.invalidate(courseSubmissionProvider(key));
    // Read only after the invalidation, to get the new read. The shared pointer keeps it alive in
    // the coroutine frame until it settles.
    const std::shared_ptr<CourseSubmissionRead> read = container.read(courseSubmissionProvider(key));
    auto settling = read->settled();
    co_await std::move(settling);
}

}  // namespace verdane
