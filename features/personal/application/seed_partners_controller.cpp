/*
 * Runs the page's steps, which are loading, searching and changing partners, through `run`, which
 * holds the `busy` flag and stores a failure. The public methods wrap a private step in a lambda
 * and hand it over, so a step that arrives while another runs never starts. Steps collect their
 * answers in locals and write the state in one update at the end, after checking that the
 * controller still exists. A step that throws therefore leaves the lists as they were.
 */
#include "features/personal/application/seed_partners_controller.h"

#include "core/di/guard.h"
#include "core/platform/settled.h"
#include "features/personal/application/personal_client.h"
#include "features/personal/domain/personal_texts.h"

namespace verdane {
namespace {

// Must match the service's page size, because a full page is the sign that more may follow.
constexpr int kPartnerSearchPage = 20;
// Compared with `QString::size`, so it counts UTF-16 units.
constexpr qsizetype kPartnerQueryMinimum = 2;

}  // namespace

SeedPartnersController::SeedPartnersController(std::shared_ptr<PersonalClient> api)
    : StateNotifier(SeedPartnersState{}), api_(std::move(api)) {}

// `action` is a by-value parameter and so lives in this coroutine's frame until the step ends.
// That keeps the lambda's captures alive across the awaits.
QCoro::Task<> SeedPartnersController::run(std::function<QCoro::Task<>()> action) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](SeedPartnersState& s) {
        s.busy = true;
        s.failure = nullptr;
    });
    // `settled` turns an exception into a value, so the code below reaches the update that clears
    // `busy` after a failure too.
    auto running = settled(action());
    const Settled<void> ran = co_await std::move(running);
    if (!self) {
        co_return;
    }
    if (ran.error) {
        update([&](SeedPartnersState& s) { s.failure = ran.error; });
    }
    update([](SeedPartnersState& s) { s.busy = false; });
}

QCoro::Task<> SeedPartnersController::load() {
    auto running = run([this] { return loadStep(); });
    co_await std::move(running);
}

QCoro::Task<> SeedPartnersController::loadStep() {
    const auto self = guardOf(this);
    const std::shared_ptr<PersonalClient> api = api_;
    // Read one after another: if one fails, the later ones are not sent and none of the three
    // results is shown. The local `api` allows these reads to go on without touching the
    // controller.
    auto partners = api->partners();
    std::vector<SeedPartner> partnerList = co_await std::move(partners);
    auto requests = api->requests();
    std::vector<SeedPartnerRequest> requestList = co_await std::move(requests);
    auto settings = api->settings();
    const PartnerSettings loaded = co_await std::move(settings);
    if (!self) {
        co_return;
    }
    update([&](SeedPartnersState& s) {
        s.partners = std::move(partnerList);
        s.requests = std::move(requestList);
        s.defaultSendPermission = loaded.defaultSendPermission();
    });
}

QCoro::Task<> SeedPartnersController::search(QString query) {
    auto running = run([this, query = query.trimmed()] { return searchStep(query, 1); });
    co_await std::move(running);
}

QCoro::Task<> SeedPartnersController::searchMore() {
    // Query and page come from the last search that answered: after page 1 this asks for page 2.
    // Before any search the query is empty, and `searchStep` sends nothing.
    auto running = run([this] { return searchStep(state().query, state().page + 1); });
    co_await std::move(running);
}

QCoro::Task<> SeedPartnersController::searchStep(QString query, int page) {
    // " a " is one character once trimmed and ends here, leaving earlier results in place.
    if (query.size() < kPartnerQueryMinimum) {
        co_return;
    }
    const auto self = guardOf(this);
    auto searching = api_->search(query, page);
    std::vector<SeedPartner> found = co_await std::move(searching);
    if (!self) {
        co_return;
    }
    update([&](SeedPartnersState& s) {
        // Cleared when the answer is in, not when the search starts, so old results stay visible
        // meanwhile and after a failure.
        if (page == 1) {
            s.searchResults.clear();
        }
        // 20 results set `hasMore`, 7 clear it. With exactly 40 matches page 2 is full as well,
        // and page 3 then comes back empty and clears it.
        s.hasMore = found.size() == std::size_t(kPartnerSearchPage);
        for (SeedPartner& result : found) {
            s.searchResults.push_back(std::move(result));
        }
        s.searched = true;
        // Stored on success alone, so after page 3 fails the next `searchMore` asks for page 3
        // again.
        s.page = page;
        s.query = query;
    });
}

QCoro::Task<> SeedPartnersController::sendRequest(QString userId) {
    const std::shared_ptr<PersonalClient> api = api_;
    // The inner lambda holds `api` so that the client outlives the request even if the controller
    // does not.
    auto running = run([this, api, userId] { return changeStep([api, userId] { return api->sendRequest(userId); }); });
    co_await std::move(running);
}

QCoro::Task<> SeedPartnersController::decide(QString requestId, bool accept) {
    const std::shared_ptr<PersonalClient> api = api_;
    auto running = run(
        [this, api, requestId, accept] { return changeStep([api, requestId, accept] { return api->decide(requestId, accept); }); });
    co_await std::move(running);
}

QCoro::Task<> SeedPartnersController::removePartner(QString userId) {
    const std::shared_ptr<PersonalClient> api = api_;
    auto running = run([this, api, userId] { return changeStep([api, userId] { return api->removePartner(userId); }); });
    co_await std::move(running);
}

// The change must finish before the lists are read, or they could still show the old state. If the
// change throws, nothing is read; if a read throws, the change has been made but the old lists
// stay.
QCoro::Task<> SeedPartnersController::changeStep(std::function<QCoro::Task<>()> change) {
    const auto self = guardOf(this);
    const std::shared_ptr<PersonalClient> api = api_;
    auto changing = change();
    co_await std::move(changing);
    auto partners = api->partners();
    std::vector<SeedPartner> partnerList = co_await std::move(partners);
    auto requests = api->requests();
    std::vector<SeedPartnerRequest> requestList = co_await std::move(requests);
    if (!self) {
        co_return;
    }
    update([&](SeedPartnersState& s) {
        s.partners = std::move(partnerList);
        s.requests = std::move(requestList);
        s.searchResults.clear();
        s.searched = false;
    });
}

// The builder ignores the key, which serves to keep the two instances and their searches apart.
const ProviderFamily<SeedPartnersController, bool> seedPartnersControllerProvider{
    "seedPartnersControllerProvider",
    [](Ref& ref, const bool&) { return std::make_shared<SeedPartnersController>(ref.read(personalClientProvider)); },
    Lifetime::autoDispose};

}  // namespace verdane
