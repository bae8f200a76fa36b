/*
 * Builds a page with cards for the summaries open or known to the user and, below them, a paged
 * history of submissions. The cards live in available_, which sits inside the header row of the
 * history list. The constructor makes available_ first, then the list, then the two subscriptions.
 * A change of teamSummariesProvider redraws the cards, while a change of
 * courseServiceRefreshProvider hands the list new params with a new revision. The same course and
 * term filter narrows both parts, and a tap in either one pushes a TeamSummaryPage.
 */
#include "features/course_services/presentation/pages/team_summaries_page.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/error/data_format_exception.h"
#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/domain/course_service_entities.h"
#include "features/course_services/domain/course_service_page.h"
#include "features/course_services/domain/team_summary_filter.h"
#include "features/course_services/presentation/pages/team_summary_page.h"
#include "features/course_services/presentation/widgets/course_service_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kTeamVolunteerGlyph = 0xEA70;
constexpr int kTeamSummariesMaxWidth = 860;

// Reads one page of submissions and filters it afterwards, so a page can come back short or empty
// without being the last: if 20 are read and 3 match, 3 are returned and isLast still follows what
// the read page said. The repository and the filter are taken by value because they must live in
// the coroutine frame across the await.
QCoro::Task<AppListPage<TeamSummarySubmission>> teamSummaryHistoryPage(
    std::shared_ptr<CourseServiceRepository> repository, TeamSummaryFilter filter, int number) {
    auto reading = repository->submissions(number);
    const Json read = co_await std::move(reading);
    CourseServicePageItems page = courseServicePageItems(read);
    QList<TeamSummarySubmission> kept;
    for (const TeamSummarySubmission& item : courseServiceEntities<TeamSummarySubmission>(page.items)) {
        if (filter.keepsSubmission(item)) {
            kept.append(item);
        }
    }
    co_return AppListPage<TeamSummarySubmission>{.items = std::move(kept), .isLast = page.last};
}

}  // namespace

TeamSummariesPage::TeamSummariesPage(ProviderContainer& container, std::optional<qint64> courseId,
                                     std::optional<qint64> termId, QWidget* parent)
    : QWidget(parent), container_(container), courseId_(courseId), termId_(termId) {
    setObjectName(QStringLiteral("team-summaries-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = courseServiceTextOf(this, QStringLiteral("team")),
                                          .refresh = [this] { return refresh(); }}));
    available_ = new QWidget;
    available_->setObjectName(QStringLiteral("team-summaries-available"));
    auto* availableColumn = new QVBoxLayout(available_);
    availableColumn->setContentsMargins(0, 0, 0, 0);
    // This needs available_, which the first call places in the header, and it sets list_, which
    // the next line and the counter watch both use.
    setListParams(true);
    courseServiceCentredList(page, list_, kTeamSummariesMaxWidth);
    availableWatch_ = container_.listen(teamSummariesProvider, [this] { renderAvailable(); });
    counterWatch_ = container_.listen(courseServiceRefreshProvider, [this] { setListParams(false); });
    // Draws the state the provider holds now; later changes arrive through the watch.
    renderAvailable();
}

// Drops the provider's value, then waits for the one read afterwards to settle, so the caller's
// refresh lasts as long as that read. The read must come after the invalidation, or the wait could
// end on the old value. It covers the available summaries only and leaves the list's params alone.
QCoro::Task<> TeamSummariesPage::refresh() {
    container_.invalidate(teamSummariesProvider);
    auto settling = container_.read(teamSummariesProvider)->settled();
    co_await std::move(settling);
}

// The params are built afresh on each call, but the header row and the list itself are made only
// when `first` is true. Later calls need list_ to be set already.
void TeamSummariesPage::setListParams(bool first) {
    const std::shared_ptr<CourseServiceRepository> repository = container_.read(courseServiceRepositoryProvider);
    const TeamSummaryFilter filter{courseId_, termId_};
    AppPagedList<TeamSummarySubmission>::Params params;
    // The user id is part of the query, so two users never share one, and it has to be present
    // because it is dereferenced. An absent filter id becomes JSON null: course 7 without a term
    // gives courseId 7 and termId null, which differs from course 7 with term 2.
    params.query = Json{{"user", json::toStd(*container_.read(currentUserIdProvider))},
                        {"courseId", courseId_ ? Json(*courseId_) : Json()},
                        {"termId", termId_ ? Json(*termId_) : Json()}};
    params.cacheNamespace = QStringLiteral("service-summary-submissions");
    // The counter's state at this moment; the watch calls this method again when it changes, which
    // gives the list a new revision for the same query.
    params.revision = container_.read(courseServiceRefreshProvider)->state();
    // Captures the repository and the filter by value and not the page, so a load still running
    // does not reach into this widget.
    params.loadPage = [repository, filter](int page) { return teamSummaryHistoryPage(repository, filter, page); };
    params.itemKey = [](const TeamSummarySubmission& item) { return item.submissionId().value_or(QString()); };
    params.itemBuilder = [this](QWidget*, const TeamSummarySubmission& item) { return historyItem(item); };
    params.emptyView = [this] {
        return courseServiceCard(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("empty")),
                                                    QStringLiteral("team-summaries-empty")));
    };
    params.onRefresh = [this]() -> QCoro::Task<> { return refresh(); };
    if (first) {
        auto* header = new QWidget;
        auto* column = new QVBoxLayout(header);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(courseServiceLabel(courseServiceTextOf(this, QStringLiteral("teamNote"))));
        column->addWidget(available_);
        auto* heading = courseServiceLabel(courseServiceTextOf(this, QStringLiteral("history")));
        setAppTextStyle(heading, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
        column->addWidget(heading);
        // The available summaries arrive after the list has sized its rows: the
        // header row grows with them instead of clipping them.
        auto* row = new PagedListRow([this] {
            // list_ is still null while this row and the list are being constructed, so a call
            // that early does nothing.
            if (list_) {
                list_->listView()->doItemsLayout();
            }
        });
        row->setContent(header);
        params.headers = {row};
        list_ = new AppPagedList<TeamSummarySubmission>(std::move(params));
        list_->setObjectName(QStringLiteral("team-summaries-history"));
    } else {
        list_->setParams(std::move(params));
    }
}

// Empties the card column and fills it again from the provider's current state: cards for a value,
// a message for an error, a placeholder when there is neither yet.
void TeamSummariesPage::renderAvailable() {
    QLayout* box = available_->layout();
    // takeAt hands over the layout item only; the widget belongs to available_, so both have to be
    // deleted.
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AsyncValue<std::vector<TeamSummaryAvailable>> value = container_.read(teamSummariesProvider)->state();
    const TeamSummaryFilter filter{courseId_, termId_};
    whenCached(
        value,
        [&](const std::vector<TeamSummaryAvailable>& entries) {
            // Entries are decoded while they are filtered and drawn, so a malformed one can throw
            // halfway through the loop.
            try {
                for (const TeamSummaryAvailable& entry : entries) {
                    if (filter.keepsAvailable(entry)) {
                        box->addWidget(availableCard(entry));
                    }
                }
            } catch (const DataFormatException&) {
                // Removes the cards added before the bad entry, so the error stands alone: if the
                // third of five entries throws, the two cards already shown go as well. The
                // message is built inside the handler because std::current_exception is only set
                // there.
                while (QLayoutItem* item = box->takeAt(0)) {
                    delete item->widget();
                    delete item;
                }
                box->addWidget(new DiagnosticErrorMessage(ErrorObject(std::current_exception())));
            }
        },
        [&](const std::exception_ptr& error) { box->addWidget(new DiagnosticErrorMessage(ErrorObject(error))); },
        [&] { box->addWidget(new QuietReadPlaceholder); });
}

QWidget* TeamSummariesPage::availableCard(const TeamSummaryAvailable& entry) {
    // Only entries the filter kept, whose definition is an object, reach here.
    const TeamSummaryDefinition definition = *entry.definition();
    const auto theme = AppTheme::of(this);
    auto* card = new CourseServiceTapArea;
    // Summary 12 in term 3 is named "team-summary-card-12-3"; a missing id counts as 0.
    card->setObjectName(QStringLiteral("team-summary-card-%1-%2")
                            .arg(definition.summaryId().value_or(0))
                            .arg(entry.termId().value_or(0)));
    auto* row = new QHBoxLayout(card);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(kTeamVolunteerGlyph, theme->scheme.primary, 24).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = courseServiceLabel(definition.name());
    setAppTextStyle(name, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
    texts->addWidget(name);
    texts->addWidget(courseServiceLabel(entry.termName()));
    QString note;
    // An entry that can be submitted gets the draft note even if it also carries a reason.
    // Otherwise the reason is shown, and with neither the card has no third line.
    if (entry.canSubmit()) {
        note = courseServiceTextOf(this, QStringLiteral("summaryDraftNote"));
    } else if (!entry.unavailableReason().isEmpty()) {
        note = courseServiceReason(AppLocalizations::of(this), entry.unavailableReason());
    }
    if (!note.isEmpty()) {
        auto* line = courseServiceLabel(note);
        setAppTextStyle(line, AppTextStyle::bodySmall);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    ProviderContainer* container = &container_;
    const std::optional<QString> submissionId = entry.submissionId();
    // The entry is copied into the handler because the click comes after this call has returned
    // and the reference may be gone. Having `this` as context ends the connection with the page,
    // and tasks_ holds the task of the pushed route.
    connect(card, &CourseServiceTapArea::clicked, this, [this, container, entry, submissionId] {
        tasks_.start(pushAppPage(this, new TeamSummaryPage(*container, entry, submissionId)));
    });
    return courseServiceCard(card);
}

// Unlike an available card, a history card opens the page with the submission id alone and no
// entry.
QWidget* TeamSummariesPage::historyItem(const TeamSummarySubmission& item) {
    const QString submissionId = item.submissionId().value_or(QString());
    auto* card = new CourseServiceTapArea;
    card->setObjectName(QStringLiteral("team-summary-history-") + submissionId);
    auto* row = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    auto* name = courseServiceLabel(item.definitionName());
    setAppTextStyle(name, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
    texts->addWidget(name);
    // The status itself serves as the key of the text shown.
    texts->addWidget(courseServiceLabel(courseServiceTextOf(this, item.status())));
    row->addLayout(texts, 1);
    row->addWidget(courseServiceChevron(this), 0, Qt::AlignVCenter);
    ProviderContainer* container = &container_;
    connect(card, &CourseServiceTapArea::clicked, this, [this, container, submissionId] {
        tasks_.start(pushAppPage(this, new TeamSummaryPage(*container, std::nullopt, submissionId)));
    });
    return courseServiceCard(card);
}

}  // namespace verdane
