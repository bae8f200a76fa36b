/*
 * Lists the submissions of one term for the account that opened the page. A refresh moves an
 * AsyncValue from loading to data or error, show() stores it and turns it into entries, and the
 * list calls row() to build a widget for each entry. Every result passes an account check on its
 * way in, and a change of account replaces the content with a notice.
 */
#include "features/courses/presentation/pages/course_term_history_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/presentation/pages/course_submission_page.h"
#include "features/courses/presentation/push_practice_page.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/courses/presentation/widgets/course_submission_card.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

namespace {

CourseListEntry courseHistoryState(const char* kind) {
    return {.key = QString::fromLatin1(kind), .kind = QString::fromLatin1(kind)};
}

}  // namespace

// An error is tested before a value, so a failed read yields the single "error" row even if the
// state also carries older items.
std::vector<CourseListEntry> courseTermHistoryEntries(const AsyncValue<std::vector<CourseSubmission>>& history) {
    if (history.hasError()) {
        return {courseHistoryState("error")};
    }
    if (!history.hasValue()) {
        return {courseHistoryState("loading")};
    }
    const std::vector<CourseSubmission>& items = history.value();
    if (items.empty()) {
        return {courseHistoryState("empty")};
    }
    std::vector<CourseListEntry> entries;
    for (const CourseSubmission& item : items) {
        // The prefix keeps submission keys apart from the state rows, whose key is just their
        // kind: a submission with id 42 gets "submission:42", while an empty history gets "empty".
        entries.push_back(
            {.key = QStringLiteral("submission:") + item.id(), .kind = QStringLiteral("submission"), .item = item});
    }
    return entries;
}

// The user id is taken once, while the page is built, and later checks compare the current id with
// it. The list exists before the first show(), which hands it entries.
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
    list_ = new CourseRecordList([this](const CourseListEntry& entry) { return row(entry); },
                                 [this] { return refresh(); }, 950);
    layout->addWidget(list_, 1);
    userWatch_ = container_.listen(currentUserIdProvider, [this] {
        if (*container_.read(currentUserIdProvider) != accountUserId_) {
            showAccountChanged();
        }
    });
    show(AsyncValue<std::vector<CourseSubmission>>::loading());
    tasks_.start(refresh());
}

QCoro::Task<> CourseTermHistoryPage::refresh() {
    const auto self = guardOf(this);
    // Numbers this read so that a later one wins. If a second refresh raises reads_ from 1 to 2
    // while the first is waiting, the first finds 1 against 2 on its return and drops its outcome.
    const int read = ++reads_;
    show(AsyncValue<std::vector<CourseSubmission>>::loading());
    const std::shared_ptr<CoursesRepository> repository = container_.read(coursesRepositoryProvider);
    // Without a repository this empty list stays the outcome and the page shows its "empty" row.
    // If the account has changed, nothing is read and show() puts up the notice instead.
    auto outcome = AsyncValue<std::vector<CourseSubmission>>::data({});
    if (repository && *container_.read(currentUserIdProvider) == accountUserId_) {
        auto reading = AsyncValue<std::vector<CourseSubmission>>::guard(readCourseTermHistory(repository, courseId_, stageId_, termId_));
        outcome = co_await std::move(reading);
    }
    // The page may have been destroyed during the wait, so self has to be tested before reads_ is
    // touched through it.
    if (self && read == self->reads_) {
        self->show(std::move(outcome));
    }
}

void CourseTermHistoryPage::show(AsyncValue<std::vector<CourseSubmission>> history) {
    // Checked here as well as in the listener, because the account can change while a read is
    // under way and its result must not appear under another user.
    if (*container_.read(currentUserIdProvider) != accountUserId_) {
        showAccountChanged();
        return;
    }
    // Stored before the entries are set, because the "error" entry carries no exception and row()
    // takes it from history_.
    history_ = std::move(history);
    list_->setEntries(courseTermHistoryEntries(history_));
}

void CourseTermHistoryPage::showAccountChanged() {
    // Both the listener and show() can lead here, so the label's object name serves as the mark
    // that the notice is already up.
    if (findChild<QLabel*>(QStringLiteral("course-account-changed"))) {
        return;
    }
    // The children are hidden, not deleted, so list_ remains a valid pointer. The notice is
    // created after this loop and is therefore not hidden with them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
    }
    auto* label = courseLine(appInlineText(this, "账号已切换", "帳號已切換", "Account changed"),
                             QStringLiteral("course-account-changed"));
    label->setAlignment(Qt::AlignCenter);
    static_cast<QVBoxLayout*>(layout())->addWidget(label, 1);
}

QWidget* CourseTermHistoryPage::row(const CourseListEntry& entry) {
    const QString& kind = entry.kind;
    if (kind == QLatin1String("loading")) {
        auto* holder = courseHolder(QStringLiteral("course-term-history-loading"));
        holder->layout()->addWidget(new QuietReadPlaceholder);
        holder->layout()->setAlignment(Qt::AlignCenter);
        return holder;
    }
    if (kind == QLatin1String("error")) {
        auto* error = new TavixErrorView(history_.error(), [this] { tasks_.start(refresh()); });
        error->setObjectName(QStringLiteral("course-term-history-error"));
        return error;
    }
    if (kind == QLatin1String("empty")) {
        auto* empty = courseLine(appFeatureText(this, QStringLiteral("本期暂无提交")), QStringLiteral("course-term-history-empty"));
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    // Any kind not matched above is taken for a submission. std::get throws
    // std::bad_variant_access if the entry holds something else.
    const CourseSubmission& submission = std::get<CourseSubmission>(entry.item);
    // The tap comes later, so its callback holds its own copies of the ids instead of referring to
    // the entry. The page builder inside it uses only those copies and the container, not this
    // page.
    const QString id = submission.id();
    ProviderContainer& container = container_;
    const qint64 courseId = courseId_;
    auto* card = courseSubmissionCard(
        submission, submission.assignmentName(),
        [this, &container, courseId, id] {
            tasks_.start(pushPracticePage(this, [&container, courseId, id]() {
                return static_cast<QWidget*>(new CourseSubmissionPage(container, courseId, id));
            }));
        },
        this);
    card->setObjectName(QStringLiteral("course-term-history-entry"));
    return card;
}

}  // namespace verdane
