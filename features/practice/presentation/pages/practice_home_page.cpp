#include "features/practice/presentation/pages/practice_home_page.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/widgets/practice_home_cards.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "features/practice/presentation/widgets/practice_journal_list_delegate.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace verdane {
namespace {

QCoro::Task<> homePageNothing() { co_return; }

}  // namespace

PracticeHomePage::PracticeHomePage(ProviderContainer& container, PracticeType type, QWidget* parent)
    : QWidget(parent), container_(container), type_(type) {
    setObjectName(QStringLiteral("practice-home-page"));
    AppRefreshAppBar::Params bar;
    bar.title = appFeatureText(this, QStringLiteral("ziz"));
    bar.refreshTooltip = appFeatureText(this, QStringLiteral("刷新"));
    bar.refresh = [guard = QPointer<PracticeHomePage>(this)] { return guard ? guard->refresh() : homePageNothing(); };

    auto* list = new PagedListView;
    list_ = list;
    list_->setObjectName(QStringLiteral("practice-home-scroll"));
    model_ = new PagedListModel(
        2, [](const std::any& a, const std::any& b) { return std::any_cast<const PracticeEntry&>(a) == std::any_cast<const PracticeEntry&>(b); },
        this);
    list_->setModel(model_);
    delegate_ = new PracticeJournalListDelegate(
        model_, list_, practiceHomeBlue, [self = QPointer<PracticeHomePage>(this)](const PracticeEntry& entry) {
            const QString entryId = entry.key();
            if (self) {
                ProviderContainer* container = &self->container_;
                auto opening = self->sliver_->open([container, entryId] { return new PracticeEntryDetailPage(*container, entryId); });
                Q_UNUSED(opening);
            }
        });
    list_->setItemDelegate(delegate_);
    list->changed = [delegate = QPointer<PracticeJournalListDelegate>(delegate_)] {
        if (delegate) {
            delegate->measureInReach();
        }
    };
    // Every rebuild of the home asks its row for a new layout; the list lays
    // out its rows again (all of the journal's) only when the row's height changed.
    const auto rowResized = [this](int row) {
        return [page = QPointer<PracticeHomePage>(this), row, laidOut = std::make_shared<std::pair<int, int>>(-1, -1)] {
            if (!page || !page->delegate_ || !page->model_) {
                return;
            }
            const QModelIndex index = page->model_->index(row < 0 ? page->model_->footerRow() : row);
            if (const QWidget* shown = page->list_->indexWidget(index)) {
                const int width = page->list_->viewport()->width();
                const int height = shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
                if (*laidOut == std::pair(width, height)) {
                    return;
                }
                *laidOut = {width, height};
            }
            page->delegate_->rowWidgetResized(index);
        };
    };
    auto* bannerRow = new PagedListRow(rowResized(0));
    bannerRow->setMinimumHeight(1);
    bannerRow->setContent(new OfflineQueueBanner(container_));
    list_->setIndexWidget(model_->index(0), bannerRow);
    auto* sliverRow = new PagedListRow(rowResized(1));
    sliver_ = new PracticeHomeSliver(container_, type_, true, false);
    sliverRow->setContent(sliver_);
    list_->setIndexWidget(model_->index(1), sliverRow);
    auto* footer = new PagedListRow(rowResized(-1));
    auto* clearance = new QWidget;
    clearance->setFixedHeight(int(AppBottomNavigationClearance::of(this)) + 88);
    footer->setContent(clearance);
    list_->setIndexWidget(model_->index(model_->footerRow()), footer);
    new AppPullToRefresh(list_, [guard = QPointer<PracticeHomePage>(this)] {
        return guard ? guard->refresh() : homePageNothing();
    }, 2.5);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppRefreshAppBar(bar));
    layout->addWidget(list_, 1);
    connect(sliver_, &PracticeHomeSliver::journalChanged, this, [this] { syncJournal(); });
    syncJournal();
}

void PracticeHomePage::syncJournal() {
    std::vector<PagedListEntry> entries;
    for (const PracticeEntry& entry : sliver_->journalEntries()) {
        entries.push_back({entry.key(), entry});
    }
    model_->replaceFrom(0, std::move(entries));
}

QCoro::Task<> PracticeHomePage::refresh() {
    const auto self = guardOf(this);
    const QString owner = *container_.read(currentUserIdProvider);
    std::vector<QCoro::Task<bool>> steps;
    steps.push_back(refreshPracticeHome(container_, false));
    auto collecting = collectRefreshOutcome(std::move(steps));
    const RefreshOutcome outcome = co_await std::move(collecting);
    if (!self || *self->container_.read(currentUserIdProvider) != owner) {
        co_return;
    }
    showRefreshFeedback(self.get(), outcome);
}

}  // namespace verdane
