#pragma once
// What the memory page shows and does: the service's memory state and the
// changes to it (switch, correct, clear, delete one fact), each sent with the
// version it was shown at. One change runs at a time; a failure ends in the
// state and raises `failureSerial` so that the view tells it once.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/personal/domain/memory_entities.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class PersonalClient;

struct UserMemoryState {
    std::optional<UserMemory> memory;
    std::exception_ptr failure;
    int failureSerial = 0;
    bool busy = false;
    // Raised by each correction the service took: the correction field empties.
    int editedSerial = 0;
};

class UserMemoryController : public StateNotifier<UserMemoryState> {
public:
    explicit UserMemoryController(std::shared_ptr<PersonalClient> api);

    // Each is ignored while another runs.
    QCoro::Task<> load();
    QCoro::Task<> setEnabled(bool enabled);
    // An instruction that is empty once trimmed sends nothing.
    QCoro::Task<> edit(QString instruction);
    QCoro::Task<> clear();
    QCoro::Task<> deleteFact(QString factId);

private:
    QCoro::Task<> run(std::function<QCoro::Task<UserMemory>()> action, bool edited = false);
    Json version() const;

    std::shared_ptr<PersonalClient> api_;
};

// The memory page's controller, kept while its page listens to it.
extern const Provider<UserMemoryController> userMemoryControllerProvider;

}  // namespace verdane
