#pragma once
// One record a seed partner shared: read as the service has it now, again on
// each reload (a later read wins over an earlier one still on its way), and
// its images one by one.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/personal/domain/shared_record_entities.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class PersonalClient;

struct SharedSeedActionState {
    std::optional<SharedSeedRecord> record;
    std::exception_ptr failure;
    bool loading = false;
};

class SharedSeedActionController : public StateNotifier<SharedSeedActionState> {
public:
    SharedSeedActionController(std::shared_ptr<PersonalClient> api, QString actionId);

    QCoro::Task<> reload();
    // The record's image number `index`, decoded off the UI thread; a null
    // image when it cannot be read or decoded.
    QCoro::Task<QImage> image(qint64 index);

private:
    std::shared_ptr<PersonalClient> api_;
    QString actionId_;
    int reads_ = 0;
};

// One controller per shared record, kept while its page listens to it.
extern const ProviderFamily<SharedSeedActionController, QString> sharedSeedActionControllerProvider;

}  // namespace verdane
