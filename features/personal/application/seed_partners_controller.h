#pragma once
// What the seed-partners page shows and does: the partners, the open requests
// both ways, the default send permission, and a people search paged by 20.
// One step runs at a time; a failure ends in the state.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/personal/domain/partner_entities.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class PersonalClient;

struct SeedPartnersState {
    std::vector<SeedPartner> partners;
    std::vector<SeedPartnerRequest> requests;
    std::vector<SeedPartner> searchResults;
    bool busy = false;
    // A search has answered since the last change.
    bool searched = false;
    bool hasMore = false;
    int page = 1;
    QString query;
    QString defaultSendPermission = QStringLiteral("NOTICE");
    std::exception_ptr failure;
};

class SeedPartnersController : public StateNotifier<SeedPartnersState> {
public:
    explicit SeedPartnersController(std::shared_ptr<PersonalClient> api);

    // Each step is ignored while another runs.
    QCoro::Task<> load();
    // The first page of people matching `query` (trimmed; shorter than two
    // characters searches nothing).
    QCoro::Task<> search(QString query);
    // The next page of the last search.
    QCoro::Task<> searchMore();
    // Each change reads the partners and requests again and ends the search.
    QCoro::Task<> sendRequest(QString userId);
    QCoro::Task<> decide(QString requestId, bool accept);
    QCoro::Task<> removePartner(QString userId);

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> loadStep();
    QCoro::Task<> searchStep(QString query, int page);
    QCoro::Task<> changeStep(std::function<QCoro::Task<>()> change);

    std::shared_ptr<PersonalClient> api_;
};

// The partners page's controller, one for the page and one for choosing a
// partner (keyed by pick mode), kept while a page listens to it.
extern const ProviderFamily<SeedPartnersController, bool> seedPartnersControllerProvider;

}  // namespace verdane
