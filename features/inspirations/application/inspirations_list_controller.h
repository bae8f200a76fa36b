#pragma once
// The state of the inspirations list: the pinned section, the loaded pages,
// the local drafts and the applied filters. Loads render the cached answers
// first and the live ones behind them; only the newest load counts (the
// request counter). A change signal while the list is scrolled away from the
// top only raises `hasUpdates`; the view asks again once it is at the top.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_filters.h"

#include <QCoroTask>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class InspirationDrafts;
class InspirationReads;
class InspirationSimpleWrites;
class ProviderContainer;

struct InspirationsListState {
    std::vector<Json> records;
    std::vector<Json> pinned;
    std::vector<Json> drafts;
    std::vector<InspirationTag> tags;
    InspirationFilters filters;
    bool pinningSupported = false;
    bool pinnedCollapsed = false;
    bool pinnedLast = true;
    int pinnedPage = 1;
    qint64 pinnedTotal = 0;
    QSet<QString> pinsInFlight;
    std::exception_ptr error;
    bool loading = true;
    bool last = true;
    int page = 1;
    bool hasUpdates = false;
    bool refreshFailed = false;

    // The drafts the list shows: not blank, accepted by the filters, newest first.
    std::vector<Json> shownDrafts() const;
    bool showsEmptyState() const;
};

class InspirationsListController : public StateNotifier<InspirationsListState> {
    Q_OBJECT
public:
    // Reads the signed-in account's inspirations; shows an empty list for a guest.
    explicit InspirationsListController(ProviderContainer& container);

    // Whether the list is scrolled to its top (the view tells); true without a view.
    void setAtTop(std::function<bool()> atTop) { atTop_ = std::move(atTop); }

    // Reads the fold preference, follows the drafts and runs the first load.
    void start();
    QCoro::Task<> load(bool more = false, bool passive = false);
    QCoro::Task<> morePinned();
    QCoro::Task<> togglePin(Json record);
    QCoro::Task<> toggleFold();
    void applyFilters(InspirationFilters filters);
    void remoteChange();
    void refreshAtTop();

private:
    QCoro::Task<Json> fetch(int page, bool cached, bool pinned) const;
    QCoro::Task<> readFoldPreference();
    QCoro::Task<> readDrafts();
    void draftsChanged(std::vector<Json> drafts);
    void fail(std::exception_ptr error);

    std::shared_ptr<InspirationReads> reads_;
    std::shared_ptr<InspirationDrafts> drafts_;
    std::shared_ptr<InspirationSimpleWrites> writes_;
    std::function<bool()> atTop_;
    int requestCounter_ = 0;
    int changeCounter_ = 0;
    bool foldTouched_ = false;
};

// Merges `items` into `into` by "inspirationId", a later one replacing an earlier in its place.
void mergeInspirationItems(std::vector<Json>& into, const Json& items);

}  // namespace verdane
