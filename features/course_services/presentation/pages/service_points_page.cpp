/*
 * Shows a user's service points total in a card above a paged ledger of the single entries. Two
 * watches drive it: a change of the points provider redraws the total, and a change of the refresh
 * counter hands the list new parameters with a new revision. The total's container has to exist
 * before the list is first built, since it becomes part of the list's header, and it is refilled
 * in place from then on. The app bar and the list share one refresh, which rereads the total and
 * waits for it to settle.
 */
#include "features/course_services/presentation/pages/service_points_page.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/localization/app_localizations.h"
#include "core/localization/date_formatting.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/course_service_page.h"
#include "features/course_services/domain/service_points_rules.h"
#include "features/course_services/presentation/widgets/course_service_views.h"
#include "features/profile/application/service_points_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr int kServicePointsMaxWidth = 800;
constexpr char32_t kVolunteerGlyph = 0xEA70;
constexpr char32_t kHistoryGlyph = 0xE889;

// Loads one ledger page and converts it to typed entries plus the flag that ends paging. The
// repository is taken by value, so the coroutine's own shared pointer keeps it alive across the
// await.
QCoro::Task<AppListPage<ServicePointsEntry>> servicePointsLedgerPage(std::shared_ptr<CourseServiceRepository> repository,
                                                                      int number) {
    auto reading = repository->ledger(number);
    const Json read = co_await std::move(reading);
    CourseServicePageItems page = courseServicePageItems(read);
    co_return AppListPage<ServicePointsEntry>{.items = courseServiceEntities<ServicePointsEntry>(page.items),
                                              .isLast = page.last};
}

}  // namespace

ServicePointsPage::ServicePointsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("service-points-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("ledger")),
                                          .refresh = [this] { return refresh(); }}));
    total_ = new QWidget;
    total_->setObjectName(QStringLiteral("service-points-total"));
    auto* totalColumn = new QVBoxLayout(total_);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    // Creates list_, which the next call places in the layout, and moves total_ into the list's
    // header. Both orders matter: total_ before this line, list_ before the next.
    setListParams(true);
    courseServiceCentredList(page, list_, kServicePointsMaxWidth);
    totalWatch_ = container_.listen(servicePointsProvider, [this] { renderTotal(); });
    counterWatch_ = container_.listen(servicePointsRefreshProvider, [this] { setListParams(false); });
    // Fills the header from the provider's present state, without waiting for a first change.
    renderTotal();
}

// Builds the full set of list parameters. The first call also creates the header and the list;
// later calls, made when the refresh counter changes, pass the parameters to the existing list.
void ServicePointsPage::setListParams(bool first) {
    const std::shared_ptr<CourseServiceRepository> repository = container_.read(courseServiceRepositoryProvider);
    AppPagedList<ServicePointsEntry>::Params params;
    // The user id is part of the query, so the ledgers of two accounts are told apart.
    params.query = Json{{"user", json::toStd(*container_.read(currentUserIdProvider))}};
    params.cacheNamespace = QStringLiteral("service-ledger");
    // The counter's value serves as the revision, so parameters built after a refresh differ from
    // the earlier ones even when the query is the same.
    params.revision = container_.read(servicePointsRefreshProvider)->state();
    // Captures the repository and not the page, so a load that is still running does not depend on
    // this widget.
    params.loadPage = [repository](int page) { return servicePointsLedgerPage(repository, page); };
    params.itemKey = [](const ServicePointsEntry& entry) { return entry.id(); };
    // Nothing is captured here, which works only as long as entryView is a static member.
    params.itemBuilder = [](QWidget* context, const ServicePointsEntry& entry) { return entryView(context, entry); };
    params.emptyView = [this] {
        return courseServiceCard(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("empty")),
                                                    QStringLiteral("service-points-empty")));
    };
    params.onRefresh = [this]() -> QCoro::Task<> { return refresh(); };
    // The header is made once. It needs no rebuilding for a new total, because renderTotal swaps
    // only the contents of total_.
    if (first) {
        auto* header = new QWidget;
        auto* column = new QVBoxLayout(header);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("points"))));
        column->addWidget(total_);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("pointsNote"))));
        params.headers = {courseServiceCard(header, QStringLiteral("service-points-card"))};
        list_ = new AppPagedList<ServicePointsEntry>(std::move(params));
        list_->setObjectName(QStringLiteral("service-points-ledger"));
    } else {
        list_->setParams(std::move(params));
    }
}

// Invalidates before reading, so the wait is for the new read and not for the result already held.
// The task ends when the total has settled; the new figure is drawn by the watch on the provider,
// and list_ is not touched here.
QCoro::Task<> ServicePointsPage::refresh() {
    container_.invalidate(servicePointsProvider);
    auto settling = container_.read(servicePointsProvider)->settled();
    co_await std::move(settling);
}

// Empties the box and adds exactly one widget: the number, an error message or a placeholder.
// Removing the old one first, item and widget both, keeps repeated calls from piling up totals.
void ServicePointsPage::renderTotal() {
    QLayout* box = total_->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AsyncValue<Json> value = container_.read(servicePointsProvider)->state();
    QWidget* shown = whenCached(
        value,
        [&](const Json& points) -> QWidget* {
            // A reply without a total passes a null value on to the number formatter instead of
            // failing on the missing key.
            auto* total = courseServiceLabel(courseServiceNumberText(points.value("total", Json())),
                                             QStringLiteral("service-points-value"));
            setAppTextStyle(total, AppTextStyle::headlineLarge, AppTextStyleChange{.weight = 700});
            return total;
        },
        [](const std::exception_ptr& error) -> QWidget* { return new DiagnosticErrorMessage(ErrorObject(error)); },
        []() -> QWidget* { return new QuietReadPlaceholder; });
    box->addWidget(shown);
}

// Builds the card of one ledger entry: an icon at the left, then the change with its source, the
// reason and, if known, the time. Theme and texts come from the context the list passes in, not
// from the page.
QWidget* ServicePointsPage::entryView(QWidget* context, const ServicePointsEntry& entry) {
    const auto theme = AppTheme::of(context);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("service-points-entry-") + entry.id());
    auto* row = new QHBoxLayout(card);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("service-points-entry-icon"));
    // This one flag decides glyph and colour together: an award gets the volunteer glyph in the
    // primary colour, any other entry the history glyph in the error colour. The property holds
    // the same choice as text, since a pixmap cannot be asked which glyph it shows.
    const bool award = entry.award();
    icon->setProperty("glyph", award ? QStringLiteral("volunteer") : QStringLiteral("history"));
    icon->setPixmap(verdaneGlyphIcon(award ? kVolunteerGlyph : kHistoryGlyph,
                                     award ? theme->scheme.primary : theme->scheme.error, 22)
                        .pixmap(22, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = courseServiceLabel(entry.deltaText() + QStringLiteral(" · ") +
                                         courseServiceTextOf(context, entry.sourceType()),
                                     QStringLiteral("service-points-entry-title"));
    setAppTextStyle(title, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
    texts->addWidget(title);
    texts->addWidget(courseServiceLabel(entry.reason()));
    // The timestamp counts milliseconds since 1970 and is shown in local time; 1700000000000 is 14
    // November 2023, 22:13:20 UTC. An entry without one gets no time line, so no made-up date
    // appears.
    if (const std::optional<qint64> created = entry.createdAt()) {
        auto* time = courseServiceLabel(
            formatLocalizedDateTime(AppLocalizations::of(context), QDateTime::fromMSecsSinceEpoch(*created)));
        setAppTextStyle(time, AppTextStyle::bodySmall);
        texts->addWidget(time);
    }
    row->addLayout(texts, 1);
    return courseServiceCard(card);
}

}  // namespace verdane
