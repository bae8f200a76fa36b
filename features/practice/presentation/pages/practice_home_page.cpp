/*
 * Shows the offline queue banner, the practice home and the recorded entries as one scrolling
 * list: the first two are header rows, the entries are rows painted by a delegate, and the footer
 * is blank room. The sliver holds the journal; when it signals a change, the page copies the
 * entries into the list model. The app bar button and the pull gesture run the same refresh,
 * through pointers that turn null once the page is gone.
 */
#include "features/practice/presentation/pages/practice_home_page.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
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

    const PagedListParts parts = assemblePagedList<PracticeEntry>(
        {.objectName = QStringLiteral("practice-home-scroll"),
         .headerCount = 2,
         .delegate =
             [this](PagedListModel* model, QListView* list) {
                 // The hook set on the view below copies delegate_, so assembly must have run this
                 // factory by then; with a null delegate the hook would skip all measuring.
                 delegate_ = new PracticeJournalListDelegate(
                     model, list, practiceHomeBlue,
                     [self = QPointer<PracticeHomePage>(this)](const PracticeEntry& entry) {
                         // The id is copied out, so the function that builds the detail page owns
                         // it and holds no reference to the tapped entry.
                         const QString entryId = entry.key();
                         if (self) {
                             ProviderContainer* container = &self->container_;
                             // sliver_ is still null when this callback is made; it is read
                             // through the page at the tap, after the constructor has set it.
                             auto opening = self->sliver_->open(
                                 [container, entryId] { return new PracticeEntryDetailPage(*container, entryId); });
                             Q_UNUSED(opening);
                         }
                     },
                     openPracticeLearning);
                 return delegate_;
             },
         // Every rebuild of the home asks its row for a new layout; the list lays
         // out its rows again (all of the journal's) only when the row's height changed.
         .relayoutOnlyOnNewHeight = true,
         .footerMinimumHeight = 0},
        this);
    list_ = parts.view;
    model_ = parts.model;
    // The journal's rows are painted: the delegate measures the rows that come in reach.
    parts.view->changed = [delegate = QPointer<PracticeJournalListDelegate>(delegate_)] {
        if (delegate) {
            delegate->measureInReach();
        }
    };
    parts.headers[0]->setMinimumHeight(1);
    parts.headers[0]->setContent(new OfflineQueueBanner(container_));
    sliver_ = new PracticeHomeSliver(container_, type_, true, false, practicePageOpeners(container_));
    parts.headers[1]->setContent(sliver_);
    auto* clearance = new QWidget;
    clearance->setFixedHeight(int(AppBottomNavigationClearance::of(this)) + 88);
    parts.footer->setContent(clearance);
    new AppPullToRefresh(list_, [guard = QPointer<PracticeHomePage>(this)] {
        return guard ? guard->refresh() : homePageNothing();
    }, 2.5);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppRefreshAppBar(bar));
    layout->addWidget(list_, 1);
    // The signal only covers later changes, so the direct call below copies in what the sliver
    // already holds.
    connect(sliver_, &PracticeHomeSliver::journalChanged, this, [this] { syncJournal(); });
    syncJournal();
}

// Replaces from row 0, so the model's entries are swapped as a whole and never merged with older
// ones.
void PracticeHomePage::syncJournal() {
    model_->replaceFrom(0, pagedListEntries(sliver_->journalEntries()));
}

QCoro::Task<> PracticeHomePage::refresh() {
    const auto self = guardOf(this);
    // The user is noted before the wait and compared after it. If A starts the refresh and B is
    // signed in when it ends, the outcome is dropped. The page guard is tested first, because the
    // second test reads the page's container.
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
