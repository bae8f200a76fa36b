/*
 * Loads numbered pages in coroutines and puts their entries into a list model, with a footer and a
 * banner that show the state. Scrolling calls maybeLoad, which starts load for the next page or
 * refreshHead for page 1. Both rewrite the model by position, so loading_ and refreshingHead_ keep
 * them from overlapping. A new query resets the list and renews its liveness, so a coroutine that
 * resumes must test its guard before it touches the object. State changes are followed by rebuild,
 * which derives footer and banner from the flags.
 */
#include "core/widgets/paged_list/paged_list.h"

#include "core/di/guard.h"
#include "core/network/snapshots/page_read_cache.h"
#include "core/network/snapshots/read_failures.h"
#include "core/network/snapshots/read_timeout.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

QWidget* gap(int height) {
    auto* spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

}  // namespace

AppPagedListState::AppPagedListState(PagedListConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("app-paged-list"));
    PagedListParts parts = assemblePagedList({.objectName = QStringLiteral("app-paged-list-view"),
                                              .padding = config_.padding,
                                              .headerViews = config_.headers,
                                              .sameItem = config_.sameItem,
                                              .painter = config_.itemPainter,
                                              .itemBuilder = config_.itemPainter ? PagedListItems::Builder()
                                                                                 : config_.itemBuilder,
                                              .buildsLater = true},
                                             this);
    list_ = parts.view;
    model_ = parts.model;
    delegate_ = parts.delegate;
    items_ = parts.items;
    footer_ = parts.footer;
    // The indicator lives inside the list; the banner floats above both.
    pull_ = new AppPullToRefresh(list_, [this] { return refresh(); });
    footer_->setObjectName(QStringLiteral("app-paged-list-footer"));
    banner_ = new QPushButton(verdaneGlyphIcon(refreshCodePoint, AppTheme::of(this)->scheme.primary), QString(), this);
    banner_->setObjectName(QStringLiteral("app-paged-list-banner"));
    banner_->hide();
    connect(banner_, &QPushButton::clicked, this, [this] {
        // Goes to the top first because refreshHead returns at once elsewhere. The scroll may
        // already start a refresh through maybeLoad, and the call below then does nothing; after a
        // failed refresh maybeLoad will not retry, so this call has to.
        list_->verticalScrollBar()->setValue(0);
        tasks_.start(refreshHead());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);

    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &AppPagedListState::maybeLoad);
    // A page too short to make the list scroll never changes the bar's value, so range changes
    // have to trigger loading as well.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &AppPagedListState::maybeLoad);
    rebuild();
    QTimer::singleShot(0, this, [this] { tasks_.start(load()); });
}

AppPagedListState::~AppPagedListState() {
    // Outstanding reads see the change and drop their results.
    liveness_.end();
}

void AppPagedListState::itemLookChanged(int position) {
    // A position counts items, so itemRow turns it into a model row; positions outside the list
    // are ignored.
    if (position >= 0 && position < model_->itemCount()) {
        delegate_->rowLookChanged(model_->index(model_->itemRow(position)));
    }
}

QRect AppPagedListState::itemRect(int position) const {
    return position >= 0 && position < model_->itemCount() ? list_->visualRect(model_->index(model_->itemRow(position)))
                                                           : QRect();
}

// The timer is bound to this widget, so a step is dropped if the list is destroyed first. It still
// runs after a reset, unless the step tests a guard itself.
void AppPagedListState::scheduleAfterFrame(std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); }

QString AppPagedListState::cacheKey(int page) const {
    // Joins namespace, query and page: "balance-ledger" with a null query gives
    // "balance-ledger:null:1" for page 1. The namespace must be set; callers make sure by asking
    // cache() first, which returns null without one.
    return *config_.cacheNamespace + QLatin1Char(':') + QString::fromStdString(config_.query.dump()) +
           QLatin1Char(':') + QString::number(page);
}

std::shared_ptr<PageReadCache> AppPagedListState::cache() const {
    if (!config_.cacheNamespace) {
        return nullptr;
    }
    ProviderContainer* container = appProviderContainerOf(this);
    return container ? container->read(pageReadCacheProvider) : nullptr;
}

QCoro::Task<PagedListPage> AppPagedListState::readFresh(int page) {
    // Copied so that the read does not depend on config_, which setConfig may replace while the
    // read is waiting.
    auto load = config_.loadPage;
    auto read = [load, page] { return load(page); };
    if (auto cache = this->cache()) {
        std::optional<QString> legacy;
        if (config_.legacySnapshotKey) {
            legacy = config_.legacySnapshotKey(page);
        }
        // Tasks are named before they are awaited: no temporaries live across a suspension.
        auto refreshing = cache->refresh(cacheKey(page), read, legacy);
        co_return co_await std::move(refreshing);
    }
    // Without a cache the time limit is applied here. Failures pass through to load and
    // refreshHead, and nothing of this object is used after the await, so the guard test is left
    // to them.
    auto timed = withTimeout(read(), readLimit);
    co_return co_await std::move(timed);
}

QCoro::Task<> AppPagedListState::load(bool retry) {
    // A stored error stops loads started by scrolling, so a failing page is not requested over and
    // over; only the Retry button passes retry.
    if (loading_ || refreshingHead_ || complete_ || (error_ && !retry)) {
        co_return;
    }
    const auto self = guardOf(this);
    const int page = nextPage_;
    // pageStart_ remembers where a stored copy of this page began. With 40 items, a stored page of
    // 20 and a failed read, the retry starts at 40 again, so the fresh page replaces the stored
    // one instead of following it.
    const int start = pageStart_.value_or(model_->itemCount());
    // Set before the first await, so scroll signals that arrive while this coroutine is suspended
    // return at the test above.
    loading_ = true;
    error_ = nullptr;
    rebuild();

    if (auto cache = this->cache()) {
        auto load = config_.loadPage;
        std::optional<QString> legacy;
        if (config_.legacySnapshotKey) {
            legacy = config_.legacySnapshotKey(page);
        }
        auto read = [load, page] { return load(page); };
        auto lookup = cache->cached(cacheKey(page), read, legacy);
        std::optional<PagedListPage> stored = co_await std::move(lookup);
        // The list was reset or destroyed during the wait, so its members must not be touched.
        if (!self) {
            co_return;
        }
        if (stored) {
            pageStart_ = start;
            model_->appendNew(std::move(stored->entries));
            rebuild();
        }
    }

    try {
        auto reading = readFresh(page);
        PagedListPage fresh = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // An empty page ends the list even if it is not marked last; otherwise the loader would go
        // on asking for further pages.
        const bool empty = fresh.entries.empty();
        // Replaces everything from start on, including the stored copy shown above. The page
        // number advances only after this, so a failed read leaves the same page to be retried.
        model_->replaceFrom(start, std::move(fresh.entries));
        ++nextPage_;
        pageStart_.reset();
        complete_ = fresh.isLast || empty;
    } catch (...) {
        if (!self) {
            co_return;
        }
        error_ = std::current_exception();
        // After a transient failure the stored copy stays on screen; after other failures the
        // entries of this page are removed.
        if (!isTransientReadError(error_)) {
            model_->truncate(start);
        }
    }
    // A stale read has returned before this line, as loading_ may by then belong to the load of a
    // new query.
    loading_ = false;
    rebuild();
    // Checks again once the new rows have had a chance to be laid out, so short pages keep loading
    // until the look-ahead distance is filled.
    scheduleAfterFrame([this] { maybeLoad(); });
}

void AppPagedListState::maybeLoad() {
    // A waiting head refresh goes before the next page. After a failure it is no longer started
    // from here, which leaves the retry to the banner or a new revision.
    if (updateAvailable_ && !headRefreshFailed_ && atTop()) {
        tasks_.start(refreshHead());
        return;
    }
    const QScrollBar* bar = list_->verticalScrollBar();
    // With a maximum of 2000, a value of 1700 leaves 300 pixels and loads; 1680 leaves exactly 320
    // and does not.
    if (bar->maximum() - bar->value() < loadAheadPixels) {
        tasks_.start(load());
    }
}

bool AppPagedListState::atTop() const { return list_->verticalScrollBar()->value() <= 1; }

QCoro::Task<> AppPagedListState::refreshHead() {
    if (!updateAvailable_ || loading_ || refreshingHead_ || !atTop()) {
        co_return;
    }
    const auto self = guardOf(this);
    // Compared after the read to notice a revision signalled meanwhile.
    const int revisionCount = revisionCount_;
    refreshingHead_ = true;
    rebuild();

    bool applied = false;
    try {
        auto reading = readFresh(1);
        PagedListPage fresh = co_await std::move(reading);
        // If the user has scrolled away during the read, the result is dropped so the rows do not
        // change under them. updateAvailable_ stays set, and reaching the top again starts another
        // refresh.
        if (self && atTop()) {
            const bool empty = fresh.entries.empty();
            // Drops the later pages too, so loading continues at page 2. After three loaded pages
            // only the fresh first one remains, and scrolling fetches the others again.
            model_->replaceFrom(0, std::move(fresh.entries));
            nextPage_ = 2;
            pageStart_.reset();
            complete_ = fresh.isLast || empty;
            error_ = nullptr;
            headRefreshFailed_ = false;
            // If the count was 3 at the start and is 4 now, this result may already be old; the
            // flag stays true and the maybeLoad scheduled below refreshes again.
            updateAvailable_ = revisionCount_ != revisionCount;
            applied = true;
        }
    } catch (...) {
        if (self) {
            const std::exception_ptr failure = std::current_exception();
            // Denied access clears the rows already shown, while other failures leave them in
            // place under the banner.
            if (isReadAccessDenied(failure)) {
                model_->truncate(0);
                error_ = failure;
                complete_ = true;
            }
            headRefreshFailed_ = true;
        }
    }
    if (!self) {
        co_return;
    }
    refreshingHead_ = false;
    rebuild();
    if (applied) {
        scheduleAfterFrame([this] { maybeLoad(); });
    }
}

QCoro::Task<> AppPagedListState::refresh() {
    if (loading_ || refreshingHead_) {
        co_return;
    }
    // Treated like a new revision, since refreshHead does nothing unless an update is flagged.
    // Away from the top the banner simply stays.
    updateAvailable_ = true;
    headRefreshFailed_ = false;
    ++revisionCount_;
    rebuild();
    // The copy lives in this coroutine's frame, so a setConfig during the wait cannot destroy the
    // function while its task runs.
    auto onRefresh = config_.onRefresh;
    // Both run side by side; their failures are not the caller's concern.
    QCoro::Task<> head = refreshHead();
    std::optional<QCoro::Task<>> owner;
    if (onRefresh) {
        owner.emplace(onRefresh());
    }
    // No member is used from here on, so no guard is needed even if the list goes away while
    // waiting.
    try {
        co_await std::move(head);
    } catch (...) {
    }
    if (owner) {
        try {
            co_await std::move(*owner);
        } catch (...) {
        }
    }
}

void AppPagedListState::setConfig(PagedListConfig config) {
    // Both comparisons must be made before the new configuration is moved into config_.
    const bool sameQuery = config.query == config_.query;
    const bool sameRevision = config.revision == config_.revision;
    config.headers = config_.headers;
    config_ = std::move(config);
    const bool wasPainted = delegate_->painted();
    delegate_->setPainter(config_.itemPainter);
    items_->setBuilder(config_.itemPainter ? PagedListItems::Builder() : config_.itemBuilder);
    if (wasPainted != delegate_->painted()) {
        items_->sync();  // the rows' widgets come or go at once
    }
    // An unchanged query keeps the loaded rows, and a new revision only asks for a fresh first
    // page. If neither changed, just the callbacks and settings are swapped.
    if (sameQuery && !sameRevision) {
        updateAvailable_ = true;
        headRefreshFailed_ = false;
        ++revisionCount_;
        rebuild();
        QTimer::singleShot(0, this, [this] { tasks_.start(refreshHead()); });
    } else if (!sameQuery) {
        reset();
        // The guard is taken after reset() has renewed the liveness, so only a later reset or
        // destruction cancels this scroll.
        scheduleAfterFrame([self = guardOf(this)] {
            if (self) {
                self->list_->verticalScrollBar()->setValue(0);
            }
        });
        QTimer::singleShot(0, this, [this] { tasks_.start(load()); });
    }
}

void AppPagedListState::reset() {
    // Older reads must become stale before the flags are cleared, because a new load can start as
    // soon as loading_ is false.
    liveness_.renew();
    model_->truncate(0);
    delegate_->forgetHeights();
    loading_ = complete_ = headRefreshFailed_ = refreshingHead_ = updateAvailable_ = false;
    error_ = nullptr;
    pageStart_.reset();
    nextPage_ = 1;
    ++revisionCount_;
    rebuild();
}

void AppPagedListState::rebuild() {
    const bool empty = model_->itemCount() == 0;
    FooterKind kind;
    // Before the first load has begun, page 1 counts as loading, so the empty view does not flash
    // up on a new list.
    if (loading_ || (nextPage_ == 1 && !complete_ && !error_)) {
        kind = empty ? FooterKind::placeholder : FooterKind::blank;
    } else if (!error_) {
        kind = empty ? FooterKind::empty : FooterKind::gap;
    } else {
        kind = FooterKind::error;
    }
    // Content is made only when the kind changes, so repeated rebuilds keep the current footer
    // widget and do not call emptyView again.
    if (kind != footerKind_) {
        footerKind_ = kind;
        switch (kind) {
            case FooterKind::placeholder:
                footer_->setContent(new QuietReadPlaceholder);
                break;
            case FooterKind::blank:
                footer_->setContent(nullptr);
                break;
            case FooterKind::gap:
                footer_->setContent(gap(16));
                break;
            case FooterKind::empty:
                footer_->setContent(config_.emptyView ? config_.emptyView() : nullptr);
                break;
            case FooterKind::error: {
                auto* column = new QWidget;
                auto* layout = new QVBoxLayout(column);
                auto* text = new QLabel(appInlineText(this, "暂时无法加载，请重试", "暫時無法載入，請重試",
                                                      "Unable to load. Please try again."));
                text->setObjectName(QStringLiteral("app-paged-list-error"));
                text->setAlignment(Qt::AlignCenter);
                auto* retry = new QPushButton(appInlineText(this, "重试", "重試", "Retry"));
                retry->setObjectName(QStringLiteral("app-paged-list-retry"));
                // Passing true gets past the error test in load, which then clears the error and
                // reads the same page again.
                connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(load(true)); });
                layout->addWidget(text);
                layout->addWidget(retry, 0, Qt::AlignHCenter);
                footer_->setContent(column);
                break;
            }
            case FooterKind::none:
                break;
        }
    }

    banner_->setVisible(updateAvailable_);
    // While a refresh runs the banner stays visible but cannot be clicked.
    banner_->setEnabled(!refreshingHead_);
    banner_->setText(headRefreshFailed_ ? appInlineText(this, "刷新未完成，点击重试", "重新整理未完成，點擊重試",
                                                        "Could not refresh \u00B7 Try again")
                                        : appInlineText(this, "有更新，点击刷新", "有更新，點擊重新整理",
                                                        "Updates available \u00B7 Refresh"));
    if (updateAvailable_) {
        // The text set above can change the banner's width, so it is placed again.
        placeBanner();
        banner_->raise();
    }
}

void AppPagedListState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBanner();
}

void AppPagedListState::placeBanner() {
    const auto theme = AppTheme::of(this);
    // Set before the size is asked for, because the padding counts towards the size hint.
    banner_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 20px; padding: 0 20px; }")
            .arg(theme->scheme.secondaryContainer.name(), theme->scheme.onSecondaryContainer.name()));
    // Leaves at least 16 pixels on each side where the list is wide enough. In a 300-pixel list a
    // hint of 320 becomes 268 at x = 16; in a 400 x 600 list a 180 x 40 banner sits at (110, 548).
    const int width = std::min(banner_->sizeHint().width(), std::max(0, this->width() - 32));
    const int height = banner_->sizeHint().height();
    banner_->setGeometry((this->width() - width) / 2, this->height() - 12 - height, width, height);
}

}  // namespace verdane
