/*
 * Keeps one merged view over pages 1 to pageCount_ by subscribing to their container entries. A
 * change in an entry queues an update, which reads the pages' states again, merges them, checks
 * whether the view is too short and emits changed(). Scrolling and short views both grow the list
 * through addPage(), so the subscriptions always match the page count before the merge.
 */
#include "features/agent_center/application/conversation_paging.h"

#include "core/network/snapshots/cache_first.h"
#include "features/agent_center/application/ai_provider_waits.h"

#include <QPointer>
#include <QTimer>

namespace verdane {
namespace {

ConversationPageView pageView(const AsyncValue<AiConversationPage>& value) {
    ConversationPageView view;
    if (const AiConversationPage* shown = cachedValueOrNull(value)) {
        view.shown = *shown;
    }
    view.loadingWithoutValue = value.isLoading() && !value.hasValue();
    view.failure = value.hasError() ? value.error() : nullptr;
    return view;
}

}  // namespace

ConversationPaging::ConversationPaging(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    follow();
    update();
}

ConversationPaging::~ConversationPaging() = default;

// Subscriptions sit in page order, index 0 for page 1, so growing appends the next page and
// shrinking drops the highest ones first.
void ConversationPaging::follow() {
    while (int(subscriptions_.size()) < pageCount_) {
        const qint64 page = qint64(subscriptions_.size()) + 1;
        subscriptions_.push_back(container_.listen(aiConversationsProvider(page), [this] { queueUpdate(); }));
    }
    while (int(subscriptions_.size()) > pageCount_) {
        subscriptions_.pop_back();
    }
}

void ConversationPaging::queueUpdate() {
    // Several entries changing in one turn of the event loop lead to one update. The timer is
    // bound to this object and does not fire once it is destroyed.
    if (std::exchange(updateQueued_, true)) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        updateQueued_ = false;
        update();
    });
}

bool ConversationPaging::firstPageLoading() const {
    const AsyncValue<AiConversationPage>& first = container_.read(aiConversationsProvider(1))->state();
    return first.isLoading() && !first.hasValue();
}

std::exception_ptr ConversationPaging::firstPageFailure() const {
    const AsyncValue<AiConversationPage>& first = container_.read(aiConversationsProvider(1))->state();
    // Conversations merged from any page hide the failure, so a list already on screen is not
    // replaced by an error.
    return first.hasError() && view_.merged.isEmpty() ? first.error() : nullptr;
}

void ConversationPaging::update() {
    QList<ConversationPageView> pages;
    for (qint64 page = 1; page <= pageCount_; ++page) {
        pages.append(pageView(container_.read(aiConversationsProvider(page))->state()));
    }
    view_ = mergeConversationPages(pages, showArchived_);
    scheduleCoverageLoad();
    Q_EMIT changed();
}

void ConversationPaging::scheduleCoverageLoad() {
    // With 8 matches and more to come, one page is added; at 12 it stops. A last page without a
    // value has hasMore false, so a failure there does not trigger page after page.
    if (!view_.hasMore || view_.loadingMore || view_.filtered.size() >= kConversationCoverage || coverageScheduled_) {
        return;
    }
    coverageScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        coverageScheduled_ = false;
        // The view may have changed since the timer was set, for example through a refresh or a
        // scroll, so the conditions are tested again.
        if (view_.hasMore && !view_.loadingMore) {
            addPage();
        }
    });
}

void ConversationPaging::addPage() {
    ++pageCount_;
    view_.loadingMore = true;
    follow();
    update();
}

void ConversationPaging::setShowArchived(bool archived) {
    if (archived == showArchived_) {
        return;
    }
    showArchived_ = archived;
    update();
}

void ConversationPaging::loadMoreWhenNeeded(double distanceToEnd) {
    // An overscrolled, negative distance counts as 0. A distance of 240 loads, 241 does not.
    if (std::max(0.0, distanceToEnd) <= kConversationLoadAhead && view_.hasMore && !view_.loadingMore) {
        addPage();
    }
}

QCoro::Task<> ConversationPaging::refresh() {
    pageCount_ = 1;
    // Pages above 1 are unsubscribed before the invalidation, so this object no longer listens to
    // them when it hits.
    follow();
    aiConversationsProvider.invalidateAll(container_);
    update();
    ProviderContainer& container = container_;
    auto first = readSettled(container, aiConversationsProvider(1));
    co_await std::move(first);
}

void ConversationPaging::retryLastPage() { container_.invalidate(aiConversationsProvider(pageCount_)); }

}  // namespace verdane
