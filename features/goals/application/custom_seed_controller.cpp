/*
 * Loads, creates and deletes custom seeds through the repository and publishes each step as state.
 * Every operation sets isLoading and clears the old failure, awaits the repository, then writes
 * either the result or a failure. The controller may be disposed during an await, so each one
 * tests its guard before touching the state again.
 */
#include "features/goals/application/custom_seed_controller.h"

#include "core/di/guard.h"
#include "features/goals/application/goal_failure_text.h"

#include <QTimer>

namespace verdane {
namespace {

// The initial state, already loading: the load starts right after construction.
CustomSeedState customSeedControllerStartState() {
    CustomSeedState state;
    state.isLoading = true;
    return state;
}

}  // namespace

CustomSeedController::CustomSeedController(std::shared_ptr<CustomSeedRepository> repository)
    : StateNotifier<CustomSeedState>(customSeedControllerStartState()), repository_(std::move(repository)) {
    // The zero timer defers the load to the event loop, after construction has finished. With this
    // as its context the call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (mounted()) {
            tasks_.start(loadSeeds());
        }
    });
}

QCoro::Task<> CustomSeedController::loadSeeds() {
    const auto self = guardOf(this);
    // A local reference keeps the repository alive during the await, whatever happens to the
    // controller.
    const std::shared_ptr<CustomSeedRepository> repository = repository_;
    update([](CustomSeedState& s) {
        s.isLoading = true;
        s.failure.reset();
    });
    try {
        auto loading = repository->getAllCustomSeeds();
        QList<CustomSeed> seeds = co_await std::move(loading);
        if (!self) {
            co_return;
        }
        self->update([&seeds](CustomSeedState& s) {
            s.seeds = std::move(seeds);
            s.isLoading = false;
        });
    } catch (...) {
        // The text is taken inside the handler, while std::current_exception still refers to the
        // caught error. The seeds already in the state are left alone, so a failed reload keeps
        // the earlier list.
        const QString message = goalFailureText(std::current_exception());
        if (self) {
            self->update([&message](CustomSeedState& s) {
                s.isLoading = false;
                s.failure = ServerFailure{message, std::nullopt};
            });
        }
    }
}

// The names are taken by value because the coroutine can outlive the caller's variables. The new
// seed is appended from the repository's answer, without loading the list again.
QCoro::Task<bool> CustomSeedController::createSeed(QString positiveName, std::optional<QString> negativeName) {
    const auto self = guardOf(this);
    const std::shared_ptr<CustomSeedRepository> repository = repository_;
    update([](CustomSeedState& s) {
        s.isLoading = true;
        s.failure.reset();
    });
    try {
        auto creating = repository->createCustomSeed(std::move(positiveName), std::move(negativeName));
        CustomSeed created = co_await std::move(creating);
        if (self) {
            self->update([&created](CustomSeedState& s) {
                s.seeds.append(std::move(created));
                s.isLoading = false;
                s.successMessage = QStringLiteral("自定义种子创建成功");
            });
        }
        // Also reached when the controller is gone: the repository did create the seed, so the
        // answer is yes even though no state was updated.
        co_return true;
    } catch (...) {
        const QString message = goalFailureText(std::current_exception());
        if (self) {
            self->update([&message](CustomSeedState& s) {
                s.isLoading = false;
                s.failure = ServerFailure{message, std::nullopt};
            });
        }
    }
    co_return false;
}

// Returns nothing, so the outcome shows only in the state, as a success message or a failure.
QCoro::Task<> CustomSeedController::deleteSeed(QString seedId) {
    const auto self = guardOf(this);
    const std::shared_ptr<CustomSeedRepository> repository = repository_;
    update([](CustomSeedState& s) {
        s.isLoading = true;
        s.failure.reset();
    });
    try {
        auto deleting = repository->deleteCustomSeed(seedId);
        co_await std::move(deleting);
        if (!self) {
            co_return;
        }
        self->update([&seedId](CustomSeedState& s) {
            // Removes by id after the repository has finished, so a failed delete leaves the list
            // as it was.
            s.seeds.removeIf([&seedId](const CustomSeed& seed) { return seed.id == seedId; });
            s.isLoading = false;
            s.successMessage = QStringLiteral("自定义种子删除成功");
        });
    } catch (...) {
        // Unlike the other operations, this shows one fixed text whatever the error was; it
        // suggests that a goal may still be using the seed.
        if (self) {
            self->update([](CustomSeedState& s) {
                s.isLoading = false;
                s.failure = ServerFailure{QStringLiteral("删除失败，可能该种子正被目标关联"), std::nullopt};
            });
        }
    }
}

// Starting an operation clears the failure but not this message, which stays until another success
// replaces it or this call empties it.
void CustomSeedController::clearSuccessMessage() {
    update([](CustomSeedState& s) { s.successMessage.clear(); });
}

void CustomSeedController::clearError() {
    update([](CustomSeedState& s) { s.failure.reset(); });
}

}  // namespace verdane
