#include "features/courses/presentation/pages/course_submission_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/localization/topic_texts.h"
#include "core/network/snapshots/cache_first.h"
#include "core/widgets/markdown/practice_markdown.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/course_page_hooks.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

CourseSubmissionPage::CourseSubmissionPage(ProviderContainer& container, qint64 courseId, QString submissionId,
                                           QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), submissionId_(std::move(submissionId)) {
    setObjectName(QStringLiteral("course-submission-page"));
    page_ = courseFramedPage(this, appInlineText(this, "提交详情", "提交詳情", "Submission"), 950);
    watch_ = container_.listen(courseSubmissionProvider({courseId_, submissionId_}), [this] { render(); });
    render();
}

void CourseSubmissionPage::render() {
    page_->clear();
    QVBoxLayout* column = page_->column();
    const AsyncValue<Json> read = container_.read(courseSubmissionProvider({courseId_, submissionId_}))->state();
    column->addWidget(courseReadView(this, read, [this](const Json& submission) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        const AppLocalizations& texts = AppLocalizations::of(this);
        list->addWidget(courseHeading(courseItemText(submission, "assignmentName")));
        list->addWidget(courseLine(courseItemText(submission, "termName").isEmpty()
                                       ? formatCourseTime(texts, submission.value("submittedAt", Json()))
                                       : courseItemText(submission, "termName") + QStringLiteral(" · ") +
                                             formatCourseTime(texts, submission.value("submittedAt", Json())),
                                   QStringLiteral("course-submission-when")));
        list->addWidget(courseLine(appFeatureText(this, courseItemText(submission, "status")),
                                   QStringLiteral("course-submission-status")));
        const Json grade = submission.value("currentPublishedGrade", Json());
        if (grade.is_object()) {
            list->addWidget(courseLine(appInlineText(this, "成绩", "成績", "Score") + QStringLiteral(" ") +
                                           courseNumberText(grade.value("score", Json())),
                                       QStringLiteral("course-submission-score")));
            if (const QString comment = courseItemText(grade, "comment"); !comment.isEmpty()) {
                list->addWidget(new PracticeMarkdown(comment));
            }
        }
        list->addWidget(new TavixAnswerList(TavixFormSchema::fromJson(submission.value("formSnapshot", Json())),
                                            submission.value("answers", Json::object())));
        if (const QString consent = courseItemText(submission, "aiConsentId"); !consent.isEmpty()) {
            auto* services = new QPushButton(v149Text(texts, QStringLiteral("courseServices")));
            services->setObjectName(QStringLiteral("course-submission-ai-services"));
            connect(services, &QPushButton::clicked, this, [this, consent] {
                ProviderContainer& container = container_;
                pushPracticePage(this, [&container, consent]() {
                    return courseHookView(container, courseAiConsentPageHookProvider, Json{{"consentId", json::toStd(consent)}});
                }).then([](QVariant) {});
            });
            list->addWidget(services, 0, Qt::AlignLeft);
        }
        return box;
    }));
    column->addStretch(1);
}

CourseTermHistoryPage::CourseTermHistoryPage(ProviderContainer& container, qint64 courseId, qint64 stageId,
                                             qint64 termId, QString title, QWidget* parent)
    : QWidget(parent),
      container_(container),
      courseId_(courseId),
      stageId_(stageId),
      termId_(termId),
      accountUserId_(*container.read(currentUserIdProvider)) {
    setObjectName(QStringLiteral("course-term-history-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppRefreshAppBar({.title = title, .refresh = [this] { return refresh(); }}));
    page_ = new CoursePageColumn(950);
    layout->addWidget(page_, 1);
    refresh().then([] {});
}

QCoro::Task<> CourseTermHistoryPage::refresh() {
    const auto self = guardOf(this);
    page_->clear();
    page_->column()->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    const std::shared_ptr<CoursesRepository> repository = container_.read(coursesRepositoryProvider);
    AsyncValue<Json> outcome = AsyncValue<Json>::data(Json::array());
    if (repository && *container_.read(currentUserIdProvider) == accountUserId_) {
        auto reading = AsyncValue<Json>::guard(readCourseTermHistory(repository, courseId_, stageId_, termId_));
        outcome = co_await std::move(reading);
    }
    if (!self) {
        co_return;
    }
    self->page_->clear();
    QVBoxLayout* column = self->page_->column();
    if (*self->container_.read(currentUserIdProvider) != self->accountUserId_) {
        column->addWidget(courseLine(appInlineText(self.get(), "账号已切换", "帳號已切換", "Account changed"),
                                     QStringLiteral("course-account-changed")),
                          0, Qt::AlignCenter);
        co_return;
    }
    CourseTermHistoryPage* page = self.get();
    column->addWidget(courseReadView(page, outcome, [page](const Json& items) -> QWidget* {
        QVBoxLayout* list = nullptr;
        QWidget* box = courseListBox(list);
        if (items.empty()) {
            list->addWidget(courseLine(appFeatureText(page, QStringLiteral("本期暂无提交")),
                                       QStringLiteral("course-term-history-empty")));
        }
        for (const Json& entry : items) {
            const QString id = courseItemText(entry, "submissionId");
            ProviderContainer& container = page->container_;
            const qint64 courseId = page->courseId_;
            auto* card = new TavixSubmissionRecordCard(
                TavixSubmission::fromJson(entry),
                [page, &container, courseId, id] {
                    pushPracticePage(page, [&container, courseId, id]() {
                        return static_cast<QWidget*>(new CourseSubmissionPage(container, courseId, id));
                    }).then([](QVariant) {});
                },
                courseItemText(entry, "assignmentName"));
            card->setObjectName(QStringLiteral("course-term-history-entry"));
            list->addWidget(card);
        }
        return box;
    }));
    column->addStretch(1);
}

}  // namespace verdane
