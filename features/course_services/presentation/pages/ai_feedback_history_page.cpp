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

QCoro::Task<AppListPage<Json>> aiFeedbackHistoryPage(std::shared_ptr<CourseServiceRepository> repository, int number) {
    auto reading = repository->feedbacks(number);
    const Json read = co_await std::move(reading);
    CourseServicePageItems page = courseServicePageItems(read);
    co_return AppListPage<Json>{.items = std::move(page.items), .isLast = page.last};
}

QString aiFeedbackHistoryText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

AiFeedbackHistoryPage::AiFeedbackHistoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ai-feedback-history-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("feedbackHistory"))}));
    setListParams(true);
    page->addWidget(list_, 1);
    counterWatch_ = container_.listen(courseServiceRefreshProvider, [this] { setListParams(false); });
}

void AiFeedbackHistoryPage::setListParams(bool first) {
    const std::shared_ptr<CourseServiceRepository> repository = container_.read(courseServiceRepositoryProvider);
    AppPagedList<Json>::Params params;
    params.query = Json{{"user", json::toStd(*container_.read(currentUserIdProvider))}};
    params.cacheNamespace = QStringLiteral("ai-feedback-history");
    params.revision = container_.read(courseServiceRefreshProvider)->state();
    params.loadPage = [repository](int page) { return aiFeedbackHistoryPage(repository, page); };
    params.itemKey = [](const Json& item) { return aiFeedbackHistoryText(item, "caseId"); };
    params.itemBuilder = [this](QWidget*, const Json& item) { return itemView(item); };
    params.emptyView = [this] {
        return courseServiceCard(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("empty")),
                                                    QStringLiteral("ai-feedback-history-empty")));
    };
    if (first) {
        list_ = new AppPagedList<Json>(std::move(params));
        list_->setObjectName(QStringLiteral("ai-feedback-history-list"));
    } else {
        list_->setParams(std::move(params));
    }
}

QWidget* AiFeedbackHistoryPage::itemView(const Json& item) {
    const QString caseId = aiFeedbackHistoryText(item, "caseId");
    auto* card = new CourseServiceTapArea;
    card->setObjectName(QStringLiteral("ai-feedback-history-") + caseId);
    auto* row = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    auto* complaint = courseServiceLabel(aiFeedbackHistoryText(item, "complaint"));
    complaint->setWordWrap(true);
    const int line = complaint->fontMetrics().lineSpacing();
    complaint->setMaximumHeight(line * 3);
    complaint->setText(complaint->fontMetrics().elidedText(aiFeedbackHistoryText(item, "complaint"), Qt::ElideRight,
                                                           std::max(1, 560 * 3)));
    texts->addWidget(complaint);
    auto* status = courseServiceLabel(courseServiceTextOf(this, aiFeedbackHistoryText(item, "status")));
    setAppTextStyle(status, AppTextStyle::bodySmall);
    texts->addWidget(status);
    row->addLayout(texts, 1);
    row->addWidget(courseServiceChevron(this), 0, Qt::AlignVCenter);
    ProviderContainer* container = &container_;
    connect(card, &CourseServiceTapArea::clicked, this, [this, container, caseId] {
        pushAppPage(this, AiFeedbackPage::forCase(*container, caseId)).then([] {});
    });
    return courseServiceCard(card);
}

}  // namespace verdane
