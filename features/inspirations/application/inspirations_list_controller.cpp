/*
 * Keeps the state of the inspirations list: ordinary and pinned records, local drafts, filters and
 * the loading and error flags. A load shows cached data first and then replaces it with live data,
 * and a request number lets the newest load win over older ones. Changes made elsewhere mark the
 * list as outdated; it then reloads quietly, provided the view is at its top and no load is
 * running. The coroutines share one state object, so they test after a wait that they still may
 * write to it.
 */
#include "features/inspirations/application/inspirations_list_controller.h"

#include "core/di/guard.h"
#include "core/platform/settled.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_simple_writes.h"

#include <QTimer>

#include <algorithm>

namespace verdane {
namespace {

QString draftField(const Json& draft, const char* key) {
    const auto found = draft.find(key);
    return found != draft.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

// Falls back on the length of the content when there is no whole-number total: a page of 20 items
// without one counts as 20, a page without a content array as 0.
qint64 pageTotal(const Json& page) {
    const auto total = page.find("totalElements");
    if (total != page.end() && total->is_number_integer()) {
        return total->get<qint64>();
    }
    const auto content = page.find("content");
    return content != page.end() && content->is_array() ? qint64(content->size()) : 0;
}

// A missing "last" counts as the last page, so just an explicit false lets the list ask for more.
bool pageLast(const Json& page) { return page.value("last", Json(true)) != Json(false); }

}  // namespace

// A known id is replaced in place and a new one appended, so pages that overlap leave no
// duplicates: A, B merged with a newer B and C gives A, the newer B, C. Anything but an array
// changes nothing.
void mergeInspirationItems(std::vector<Json>& into, const Json& items) {
    if (!items.is_array()) {
        return;
    }
    for (const Json& item : items) {
        const QString id = inspirationId(item, "inspirationId");
        const auto same = std::find_if(into.begin(), into.end(), [&](const Json& kept) {
            return kept.value("inspirationId", Json()) == Json(json::toStd(id));
        });
        if (same != into.end()) {
            *same = item;
        } else {
            into.push_back(item);
        }
    }
}

std::vector<Json> InspirationsListState::shownDrafts() const {
    std::vector<Json> shown;
    for (const Json& draft : drafts) {
        // Drafts with neither title nor content beyond white space stay hidden, as do those the
        // current filters exclude.
        if ((draftField(draft, "title") + draftField(draft, "content")).trimmed().isEmpty() ||
            !filters.matchesDraft(draft)) {
            continue;
        }
        shown.push_back(draft);
    }
    // Newest first. Drafts with equal times keep their stored order, and one without a time counts
    // as 0 and sinks to the end.
    std::stable_sort(shown.begin(), shown.end(), [](const Json& a, const Json& b) {
        return a.value("recordedAt", Json(0)).get<qint64>() > b.value("recordedAt", Json(0)).get<qint64>();
    });
    return shown;
}

// An error or a running load rules the empty state out, since in both cases it is not yet known
// that there is nothing to show.
bool InspirationsListState::showsEmptyState() const {
    return !loading && !error && records.empty() && pinnedTotal == 0 && shownDrafts().empty();
}

// The three services are read once and kept, so a controller stays with the account it was created
// for.
InspirationsListController::InspirationsListController(ProviderContainer& container)
    : StateNotifier(InspirationsListState{}),
      reads_(container.read(inspirationReadsProvider)),
      drafts_(container.read(inspirationDraftsProvider)),
      writes_(container.read(inspirationSimpleWritesProvider)) {}

void InspirationsListController::start() {
    // The services are null together for a guest, so testing the reads also covers the drafts used
    // below.
    if (!reads_) {
        update([](InspirationsListState& state) { state.loading = false; });
        return;
    }
    // Watching starts before the first read, so a change that falls between the two is not missed.
    drafts_->watchDrafts(this, [this] {
        auto reading = readDrafts();
        Q_UNUSED(reading);
    });
    auto drafts = readDrafts();
    Q_UNUSED(drafts);
    auto fold = readFoldPreference();
    Q_UNUSED(fold);
    // The tasks are not awaited: each coroutine runs on by itself and reports through the state.
    auto loading = load();
    Q_UNUSED(loading);
}

// Sets just the error; the loading flag is left for the caller to clear.
void InspirationsListController::fail(std::exception_ptr error) {
    update([&](InspirationsListState& state) { state.error = error; });
}

QCoro::Task<> InspirationsListController::readDrafts() {
    const auto self = guardOf(this);
    auto reading = settled(drafts_->drafts());
    Settled<std::vector<Json>> drafts = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (drafts.error) {
        fail(drafts.error);
        co_return;
    }
    draftsChanged(std::move(*drafts.value));
}

// Compares the new drafts with those in the state, so the comparison has to come before the
// update. A draft that was queued and is now gone counts as delivered, which means the server has
// a record the list lacks. With a queued and an unqueued draft before and just the unqueued one
// now, a reload is requested; had the unqueued one vanished, none would be.
void InspirationsListController::draftsChanged(std::vector<Json> drafts) {
    QSet<QString> present;
    for (const Json& draft : drafts) {
        present.insert(draftField(draft, "localId"));
    }
    bool delivered = false;
    for (const Json& before : state().drafts) {
        if (before.value("syncState", Json()) == Json("queued") && !present.contains(draftField(before, "localId"))) {
            delivered = true;
        }
    }
    update([&](InspirationsListState& state) { state.drafts = std::move(drafts); });
    if (delivered) {
        remoteChange();
    }
}

QCoro::Task<> InspirationsListController::readFoldPreference() {
    const auto self = guardOf(this);
    auto reading = settled(reads_->pinnedCollapsed());
    const Settled<bool> collapsed = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (collapsed.error) {
        // If the user folded or unfolded the section while the stored value was being read, the
        // user's choice stands.
        fail(collapsed.error);
    } else if (!foldTouched_) {
        update([&](InspirationsListState& state) { state.pinnedCollapsed = *collapsed.value; });
    }
}

QCoro::Task<Json> InspirationsListController::fetch(int page, bool cached, bool pinned) const {
    // The reference into the state is used before the first wait only; the request holds its own
    // values, so a later change of filters does not alter it.
    const InspirationFilters& filters = state().filters;
    InspirationListRequest request{.page = page,
                                   .query = filters.trimmedKeyword(),
                                   .tagIds = filters.sortedTagIds(),
                                   .from = filters.from(),
                                   .until = filters.until()};
    // Without pinning support the field stays unset and the argument has no effect.
    if (state().pinningSupported) {
        request.pinned = pinned;
    }
    auto listing = reads_->list(request, cached);
    co_return co_await std::move(listing);
}

// With `more` the next page is appended, otherwise the list starts again at page 1. With `passive`
// the load is a quiet refresh: cached data is not shown and a failure sets refreshFailed in place
// of an error.
QCoro::Task<> InspirationsListController::load(bool more, bool passive) {
    if (!reads_) {
        co_return;
    }
    const auto self = guardOf(this);
    // The number marks this load as the newest, and an older one stops at its next check. The
    // change count is kept to tell at the end whether something changed during the load.
    const int request = ++requestCounter_;
    const int changes = changeCounter_;
    const int page = more ? state().page + 1 : 1;
    update([](InspirationsListState& state) {
        state.loading = true;
        state.error = nullptr;
    });
    // The guard is tested first, because the counter is a member and must not be read once the
    // controller is gone.
    auto current = [&] { return self && request == requestCounter_; };
    std::exception_ptr failure;
    try {
        auto readingTags = reads_->tags(true);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!current()) {
            co_return;
        }
        if (!passive) {
            update([&](InspirationsListState& state) { state.tags = tags; });
        }
        // fetch() reads the pinning flag, so it has to be settled before the first page is
        // requested. Further pages keep the flag of the page they continue.
        if (!more) {
            auto readingMetadata = reads_->cachedMetadata();
            const std::optional<InspirationMetadata> metadata = co_await std::move(readingMetadata);
            if (!current()) {
                co_return;
            }
            update([&](InspirationsListState& state) {
                state.pinningSupported = metadata && metadata->pinningSupported();
            });
        }
        // A quiet refresh skips this step, as cached pages would replace newer live records on
        // screen.
        if (!more && !passive) {
            auto cachedPage = fetch(1, true, false);
            const Json cached = co_await std::move(cachedPage);
            if (!current()) {
                co_return;
            }
            // Stands in when pinning is not supported: no items, a total of 0 and no further page.
            Json cachedPinned = Json{{"content", Json::array()}, {"last", true}};
            if (state().pinningSupported) {
                auto cachedPinnedPage = fetch(1, true, true);
                cachedPinned = co_await std::move(cachedPinnedPage);
            }
            if (!current()) {
                co_return;
            }
            update([&](InspirationsListState& state) {
                state.records.clear();
                mergeInspirationItems(state.records, cached.value("content", Json::array()));
                state.pinned.clear();
                mergeInspirationItems(state.pinned, cachedPinned.value("content", Json::array()));
                state.pinnedTotal = pageTotal(cachedPinned);
                state.pinnedLast = pageLast(cachedPinned);
            });
        }
        auto readingLiveTags = settled(reads_->tags());
        Settled<std::vector<InspirationTag>> liveTags = co_await std::move(readingLiveTags);
        if (!current()) {
            co_return;
        }
        if (liveTags.error) {
            // A quiet refresh gives up here and lands in the handler below. An ordinary load
            // reports the error and goes on with the cached tags.
            if (passive) {
                std::rethrow_exception(liveTags.error);
            }
            fail(liveTags.error);
        } else {
            tags = std::move(*liveTags.value);
        }
        if (!more) {
            auto readingLiveMetadata = settled(reads_->metadata());
            const Settled<InspirationMetadata> live = co_await std::move(readingLiveMetadata);
            if (!current()) {
                co_return;
            }
            // A failure keeps the pinning flag from the cached metadata, and the load goes on
            // either way.
            if (live.value) {
                update([&](InspirationsListState& state) { state.pinningSupported = live.value->pinningSupported(); });
            } else if (!passive) {
                fail(live.error);
            }
        }
        auto fetching = fetch(page, false, false);
        const Json fetched = co_await std::move(fetching);
        if (!current()) {
            co_return;
        }
        std::optional<Json> pinnedPage;
        // Pinned records have paging of their own in morePinned(), so they are fetched here just
        // with the first page.
        if (!more && state().pinningSupported) {
            auto fetchingPinned = fetch(1, false, true);
            pinnedPage = co_await std::move(fetchingPinned);
        }
        if (!current()) {
            co_return;
        }
        // If the user has scrolled away meanwhile, the result is dropped so the list does not move
        // under them. hasUpdates stays set, so a later refreshAtTop() can try again. Without an
        // atTop_ callback the view counts as being at the top.
        if (passive && atTop_ && !atTop_()) {
            update([](InspirationsListState& state) { state.loading = false; });
            co_return;
        }
        // A first page starts from an empty list, so records that no longer exist on the server
        // disappear; a further page extends what is there.
        std::vector<Json> merged = more ? state().records : std::vector<Json>{};
        mergeInspirationItems(merged, fetched.value("content", Json::array()));
        std::vector<Json> pinned;
        if (pinnedPage) {
            mergeInspirationItems(pinned, pinnedPage->value("content", Json::array()));
        }
        update([&](InspirationsListState& state) {
            state.tags = tags;
            state.records = std::move(merged);
            state.page = page;
            state.last = pageLast(fetched);
            if (!more) {
                state.pinned = std::move(pinned);
                state.pinnedPage = 1;
                state.pinnedLast = !pinnedPage || pageLast(*pinnedPage);
                state.pinnedTotal = pinnedPage ? pageTotal(*pinnedPage) : 0;
                // A change during this load may be missing from the fetched page, so the list
                // stays marked as outdated: a count of 4 at the start and 5 now gives true.
                state.hasUpdates = changeCounter_ != changes;
                state.refreshFailed = false;
            }
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded load leaves the loading flag alone, because it now belongs to the newer one.
    if (!current()) {
        co_return;
    }
    if (failure) {
        if (passive) {
            // This flag holds back refreshAtTop(), which the end of this method calls again;
            // without it a lasting failure would reload without end.
            update([](InspirationsListState& state) { state.refreshFailed = true; });
        } else {
            fail(failure);
        }
    }
    update([](InspirationsListState& state) { state.loading = false; });
    // Picks up a change that arrived during the load. Loading has to be false by then, and the
    // timer lets this coroutine finish first; it does not fire once the controller is destroyed.
    QTimer::singleShot(0, this, [this] { refreshAtTop(); });
}

QCoro::Task<> InspirationsListController::morePinned() {
    if (state().loading || !reads_) {
        co_return;
    }
    const auto self = guardOf(this);
    // Shares the counter with load(), so a load started meanwhile makes this result void and the
    // two cannot mix their pages.
    const int request = ++requestCounter_;
    update([](InspirationsListState& state) {
        state.loading = true;
        state.error = nullptr;
    });
    std::exception_ptr failure;
    try {
        auto fetching = fetch(state().pinnedPage + 1, false, true);
        const Json fetched = co_await std::move(fetching);
        if (!self || request != requestCounter_) {
            co_return;
        }
        std::vector<Json> merged = state().pinned;
        mergeInspirationItems(merged, fetched.value("content", Json::array()));
        update([&](InspirationsListState& state) {
            state.pinned = std::move(merged);
            // The page number advances only after success, so a failed page is requested again by
            // the next call.
            state.pinnedPage += 1;
            state.pinnedTotal = pageTotal(fetched);
            state.pinnedLast = pageLast(fetched);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || request != requestCounter_) {
        co_return;
    }
    if (failure) {
        fail(failure);
    }
    update([](InspirationsListState& state) { state.loading = false; });
}

QCoro::Task<> InspirationsListController::togglePin(Json record) {
    const QString id = inspirationId(record, "inspirationId");
    // A second toggle of the same record is ignored until the first is answered; other records can
    // be toggled meanwhile.
    if (state().pinsInFlight.contains(id) || !reads_) {
        co_return;
    }
    const qint64 version = inspirationNumber(record, "version");
    // Pinned means a pin time that is present and not null.
    const bool pinned = record.value("pinnedAt", Json()).is_null();
    const auto self = guardOf(this);
    update([&](InspirationsListState& state) {
        state.pinsInFlight.insert(id);
        state.error = nullptr;
    });
    auto pinning = settled(writes_->setPinned(id, version, pinned));
    const Settled<InspirationRecord> pinnedRecord = co_await std::move(pinning);
    if (!self) {
        co_return;
    }
    // Removed before the error is looked at, so a record whose write failed can be toggled again.
    update([&](InspirationsListState& state) { state.pinsInFlight.remove(id); });
    if (pinnedRecord.error) {
        fail(pinnedRecord.error);
        co_return;
    }
    // A full reload follows, since the record moves between the pinned and the ordinary list.
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<> InspirationsListController::toggleFold() {
    // Set before the first wait, so that a preference still being read cannot undo this choice.
    foldTouched_ = true;
    const bool collapsed = !state().pinnedCollapsed;
    // The section folds at once and the value is stored afterwards. If storing fails the error is
    // shown, but the fold stays as chosen.
    update([&](InspirationsListState& state) { state.pinnedCollapsed = collapsed; });
    const auto self = guardOf(this);
    auto storing = settled(reads_->setPinnedCollapsed(collapsed));
    const Settled<void> stored = co_await std::move(storing);
    if (self && stored.error) {
        fail(stored.error);
    }
}

void InspirationsListController::applyFilters(InspirationFilters filters) {
    // The filters must be in the state before load() runs, because fetch() takes them from there.
    // A load still running for the old filters is superseded.
    update([&](InspirationsListState& state) { state.filters = std::move(filters); });
    auto loading = load();
    Q_UNUSED(loading);
}

void InspirationsListController::remoteChange() {
    // The counter reaches a load already under way, which would otherwise clear hasUpdates at its
    // end. A new change also lifts the block left by a failed refresh.
    ++changeCounter_;
    update([](InspirationsListState& state) {
        state.hasUpdates = true;
        state.refreshFailed = false;
    });
    refreshAtTop();
}

void InspirationsListController::refreshAtTop() {
    const InspirationsListState& current = state();
    // While a load runs nothing happens here, as that load calls this method again when it ends.
    if (!mounted() || !current.hasUpdates || current.refreshFailed || current.loading || (atTop_ && !atTop_())) {
        return;
    }
    auto loading = load(false, true);
    Q_UNUSED(loading);
}

}  // namespace verdane
