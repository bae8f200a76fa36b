/*
 * Reads the memory and sends changes to it through `run`, which allows one request at a time.
 * Every call answers with the whole memory, so a success replaces the state and brings the version
 * for the next change. Two serials count failures and accepted corrections, which lets a view tell
 * a new event from one it has already handled.
 */
#include "features/personal/application/user_memory_controller.h"

#include "core/di/guard.h"
#include "core/platform/settled.h"
#include "features/personal/application/personal_client.h"

namespace verdane {

UserMemoryController::UserMemoryController(std::shared_ptr<PersonalClient> api)
    : StateNotifier(UserMemoryState{}), api_(std::move(api)) {}

// Null before the first successful read, and also when the memory names no version.
Json UserMemoryController::version() const {
    return state().memory ? state().memory->version() : Json();
}

// `edited` marks a correction, and `edit` alone sets it; the other changes succeed without raising
// `editedSerial`.
QCoro::Task<> UserMemoryController::run(std::function<QCoro::Task<UserMemory>()> action, bool edited) {
    if (state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](UserMemoryState& s) {
        s.busy = true;
        s.failure = nullptr;
    });
    auto running = settled(action());
    const Settled<UserMemory> answer = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // A failure keeps the last memory on show. Two failures in a row take `failureSerial` from 0
    // to 2, so the second is noticed even if its error looks the same.
    update([&](UserMemoryState& s) {
        if (answer.value) {
            s.memory = *answer.value;
            if (edited) {
                ++s.editedSerial;
            }
        } else {
            s.failure = answer.error;
            ++s.failureSerial;
        }
    });
    // A separate update, so the outcome is already in the state when `busy` drops.
    update([](UserMemoryState& s) { s.busy = false; });
}

QCoro::Task<> UserMemoryController::load() {
    const std::shared_ptr<PersonalClient> api = api_;
    auto running = run([api] { return api->memory(); });
    co_await std::move(running);
}

QCoro::Task<> UserMemoryController::setEnabled(bool enabled) {
    const std::shared_ptr<PersonalClient> api = api_;
    // Copied into the lambda, so the request names the version that was on show when the change
    // was asked for.
    const Json shown = version();
    auto running = run([api, enabled, shown] { return api->switchMemory(enabled, shown); });
    co_await std::move(running);
}

QCoro::Task<> UserMemoryController::edit(QString instruction) {
    const std::shared_ptr<PersonalClient> api = api_;
    const Json shown = version();
    instruction = instruction.trimmed();
    // Left before `run`, so a blank instruction does not clear an earlier failure.
    if (instruction.isEmpty()) {
        co_return;
    }
    auto running = run([api, instruction, shown] { return api->editMemory(instruction, shown); }, true);
    co_await std::move(running);
}

QCoro::Task<> UserMemoryController::clear() {
    const std::shared_ptr<PersonalClient> api = api_;
    const Json shown = version();
    auto running = run([api, shown] { return api->clearMemory(shown); });
    co_await std::move(running);
}

QCoro::Task<> UserMemoryController::deleteFact(QString factId) {
    const std::shared_ptr<PersonalClient> api = api_;
    const Json shown = version();
    auto running = run([api, factId, shown] { return api->deleteFact(factId, shown); });
    co_await std::move(running);
}

const Provider<UserMemoryController> userMemoryControllerProvider{
    "userMemoryControllerProvider",
    [](Ref& ref) { return std::make_shared<UserMemoryController>(ref.read(personalClientProvider)); },
    Lifetime::autoDispose};

}  // namespace verdane
