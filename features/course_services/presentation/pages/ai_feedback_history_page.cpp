/*
 * Shows the user's reports as a paged list of cards and opens a report when its card is tapped.
 * Each page of the list is read through the repository and turned into entities. The list widget
 * is created once; when the refresh provider signals a change, setListParams hands the same widget
 * new parameters with the new revision.
 */
#include "features/course_services/presentation/pages/ai_feedback_history_page.h"

#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/course_service_page.h"
#include "features/course_services/presentation/pages/ai_feedback_page.h"
#include "features/course_services/presentation/widgets/course_service_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr int kAiFeedbackHistoryMaxWidth = 800;

// A free function that takes the repository by value: the shared pointer in the coroutine keeps it
// alive across the co_await, even if the widget is gone by then.
QCoro::Task<AppListPage<AiFeedbackCase>> aiFeedbackHistoryPage(std::shared_ptr<CourseServiceRepository> repository,
                                                                 int number) {
    auto reading = repository->feedbacks(number);
    const Json read = co_await std::move(reading);
    CourseServicePageItems page = courseServicePageItems(read);
    co_return AppListPage<AiFeedbackCase>{.items = courseServiceEntities<AiFeedbackCase>(page.items), .isLast = page.last};
}

}  // namespace

AiFeedbackHistoryPage::AiFeedbackHistoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ai-feedback-history-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("feedbackHistory"))}));
    // This call creates list_, so it must come before the list is placed in the layout and before
    // the listener is set up, whose call uses list_ without a null check.
    setListParams(true);
    courseServiceCentredList(page, list_, kAiFeedbackHistoryMaxWidth);
    counterWatch_ = container_.listen(courseServiceRefreshProvider, [this] { setListParams(false); });
}

// Builds the full parameter set each time. With first true it creates the list from them,
// otherwise it passes them to the existing list, so a change made here reaches both paths.
void AiFeedbackHistoryPage::setListParams(bool first) {
    const std::shared_ptr<CourseServiceRepository> repository = container_.read(courseServiceRepositoryProvider);
    AppPagedList<AiFeedbackCase>::Params params;
    // The user id is part of the query, so the parameters of two accounts differ although they
    // share one cache namespace.
    params.query = Json{{"user", json::toStd(*container_.read(currentUserIdProvider))}};
    params.cacheNamespace = QStringLiteral("ai-feedback-history");
    // The revision is the refresh provider's current state, so a refresh gives parameters that
    // differ from the last ones even when the user is the same.
    params.revision = container_.read(courseServiceRefreshProvider)->state();
    params.loadPage = [repository](int page) { return aiFeedbackHistoryPage(repository, page); };
    params.itemKey = [](const AiFeedbackCase& item) { return item.id(); };
    params.itemBuilder = [this](QWidget*, const AiFeedbackCase& item) { return itemView(item); };
    params.emptyView = [this] {
        return courseServiceCard(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("empty")),
                                                    QStringLiteral("ai-feedback-history-empty")));
    };
    if (first) {
        list_ = new AppPagedList<AiFeedbackCase>(std::move(params));
        list_->setObjectName(QStringLiteral("ai-feedback-history-list"));
    } else {
        list_->setParams(std::move(params));
    }
}

QWidget* AiFeedbackHistoryPage::itemView(const AiFeedbackCase& item) {
    const QString caseId = item.id();
    auto* card = new CourseServiceTapArea;
    card->setObjectName(QStringLiteral("ai-feedback-history-") + caseId);
    auto* row = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    auto* complaint = courseServiceLabel(item.complaint());
    complaint->setWordWrap(true);
    const int line = complaint->fontMetrics().lineSpacing();
    // Two limits work together: the height stops at three lines, and the text is elided at a fixed
    // 560 * 3 = 1680 pixels, whatever the real width of the card is.
    complaint->setMaximumHeight(line * 3);
    complaint->setText(complaint->fontMetrics().elidedText(item.complaint(), Qt::ElideRight,
                                                           std::max(1, 560 * 3)));
    texts->addWidget(complaint);
    auto* status = courseServiceLabel(courseServiceTextOf(this, item.status()));
    setAppTextStyle(status, AppTextStyle::bodySmall);
    texts->addWidget(status);
    row->addLayout(texts, 1);
    row->addWidget(courseServiceChevron(this), 0, Qt::AlignVCenter);
    ProviderContainer* container = &container_;
    // The id is captured by value because item is only a reference passed in for building the
    // card, while a tap comes later.
    connect(card, &CourseServiceTapArea::clicked, this, [this, container, caseId] {
        tasks_.start(pushAppPage(this, AiFeedbackPage::forCase(*container, caseId)));
    });
    return courseServiceCard(card);
}

}  // namespace verdane
