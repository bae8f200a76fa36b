/*
 * Runs each goal operation as a coroutine that marks the state, awaits the repository and
 * publishes the outcome in one state update. beginOperation raises `isLoading` and clears the
 * failure; goalControllerSucceeded or failOperation lowers the flag again. The helpers at the top
 * keep `filteredGoals` in step with `goals`, and `writeCount` lets a running load notice that a
 * write finished meanwhile. Refreshing has its own flag, `isRefreshing`, so it does not look like
 * a first load. Coroutines test their guard after a wait, before touching the controller.
 */
#include "features/goals/application/goal_controller.h"

#include "core/di/guard.h"
#include "features/goals/application/goal_failure_text.h"

#include <QTimer>

namespace verdane {
namespace {

// A load's failure as the state keeps it: failure values pass unchanged.
Failure goalLoadFailure(const std::exception_ptr& error) {
    // Rethrowing is the way to look at an exception_ptr's type. An error that is not a Failure
    // falls out of the empty handler and becomes a ServerFailure whose message is a key, not
    // display text, with no code.
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (...) {
    }
    return ServerFailure{QStringLiteral("goalRefreshFailed"), std::nullopt};
}

// The initial state, already loading: the load starts right after construction.
GoalState goalControllerStartState() {
    GoalState state;
    state.isLoading = true;
    return state;
}

// `filteredGoals` is derived from `goals` and `currentFilter`, so replacing the list goes through
// here; assigning `goals` alone would leave the visible list showing old entries.
void goalControllerSetGoals(GoalState& state, QList<Goal> goals) {
    state.goals = std::move(goals);
    state.filteredGoals = filterGoals(state.goals, state.currentFilter);
}

// The goals after an operation that succeeded, with its message naming the goal.
void goalControllerSucceeded(GoalState& state, QList<Goal> goals, const char* code, QString name) {
    // `failure` is left to the caller, because changeDeletedFlag can succeed in its write and
    // still have a failed reload to report. The raised `writeCount` tells a loadGoals that is
    // still downloading that its result may predate this change.
    goalControllerSetGoals(state, std::move(goals));
    state.successMessageCode = QString::fromLatin1(code);
    state.successMessageParams = {{QStringLiteral("name"), std::move(name)}};
    state.isLoading = false;
    ++state.writeCount;
}

// `goals` with the goal of `changed`'s id replaced by it.
QList<Goal> goalControllerReplaced(QList<Goal> goals, const Goal& changed) {
    // The list is taken by value, so the caller's state is not altered. When no goal has the id,
    // the list comes back unchanged; nothing is appended.
    std::replace_if(
        goals.begin(), goals.end(), [&changed](const Goal& goal) { return goal.id == changed.id; }, changed);
    return goals;
}

}  // namespace

GoalController::GoalController(std::shared_ptr<GoalRepository> repository)
    : StateNotifier<GoalState>(goalControllerStartState()), repository_(std::move(repository)) {
    // Every reader sees the load running; it starts once the caller has the controller.
    QTimer::singleShot(0, this, [this] {
        // With `this` as its context, Qt drops the queued call if the controller is destroyed
        // before the event loop gets to it.
        if (mounted()) {
            tasks_.start(loadGoals());
        }
    });
}

QCoro::Task<> GoalController::loadGoals() {
    // The controller may be destroyed while the coroutine is suspended, so `self` is tested after
    // each wait and in the handler. The local shared_ptr keeps the repository alive for the calls
    // that follow, whatever happens to the controller.
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    beginOperation();
    try {
        auto reading = repository->getCachedGoals();
        QList<Goal> cached = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // The cached goals are shown with loading already ended, so the user can work with them
        // while the slower download runs on.
        self->update([&cached](GoalState& s) {
            goalControllerSetGoals(s, std::move(cached));
            s.isLoading = false;
        });
        // Counted after the cache was shown and before the download starts. If it is 3 here and a
        // createGoal finishes during the download, it is 4 afterwards, and the cache is read again
        // instead of using a list that may lack the new goal.
        const quint64 writesBefore = self->state().writeCount;
        auto downloading = repository->getAllGoals();
        QList<Goal> downloaded = co_await std::move(downloading);
        if (!self) {
            co_return;
        }
        if (self->state().writeCount != writesBefore) {
            // A write ended while the download ran and the list already holds it:
            // the cache has both, the downloaded list only what came before it.
            auto rereading = repository->getCachedGoals();
            downloaded = co_await std::move(rereading);
            if (!self) {
                co_return;
            }
        }
        self->update([&downloaded](GoalState& s) {
            goalControllerSetGoals(s, std::move(downloaded));
            s.isLoading = false;
            s.failure.reset();
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self) {
            co_return;
        }
        // The check looks at `goals`, not `filteredGoals`, so a filter that matches nothing does
        // not count as an empty list.
        self->update([&error](GoalState& s) {
            // Goals on screen stay; the failure matters only while nothing is shown.
            if (s.goals.isEmpty()) {
                s.failure = goalLoadFailure(error);
            } else {
                s.failure.reset();
            }
            s.isLoading = false;
        });
    }
}

// Unlike loadGoals, this skips the cache and reports a failure even while goals are on screen; the
// goals themselves stay as they were.
QCoro::Task<> GoalController::refreshGoals(bool isManualRefresh) {
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    update([](GoalState& s) {
        s.isRefreshing = true;
        s.failure.reset();
    });
    try {
        auto refreshing = repository->refreshGoals();
        QList<Goal> goals = co_await std::move(refreshing);
        if (!self) {
            co_return;
        }
        self->update([&goals, isManualRefresh](GoalState& s) {
            goalControllerSetGoals(s, std::move(goals));
            s.isRefreshing = false;
            s.failure.reset();
            // A refresh that was not manual writes an empty code, which also removes a success
            // message still standing from an earlier operation.
            s.successMessageCode = isManualRefresh ? QStringLiteral("goals_refresh_success") : QString();
            s.successMessageParams.clear();
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self) {
            co_return;
        }
        self->update([&error](GoalState& s) {
            s.isRefreshing = false;
            s.failure = goalLoadFailure(error);
        });
    }
}

// Touches neither the loading flags nor the failure. There is no handler, so an error from the
// cache read reaches whoever awaits the task.
QCoro::Task<> GoalController::reloadLocalData() {
    const auto self = guardOf(this);
    auto reading = repository_->getCachedGoals();
    QList<Goal> cached = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    self->update([&cached](GoalState& s) { goalControllerSetGoals(s, std::move(cached)); });
}

void GoalController::setFilter(GoalFilter filter) {
    // Filter and filtered list change in the same update, so no listener sees the new filter
    // beside the old selection.
    update([filter](GoalState& s) {
        s.currentFilter = filter;
        s.filteredGoals = filterGoals(s.goals, filter);
    });
}

// Gives an empty string for an id that is not in the list; the success message then carries an
// empty name.
QString GoalController::goalName(const QString& goalId) const {
    for (const Goal& goal : state().goals) {
        if (goal.id == goalId) {
            return goal.name;
        }
    }
    return {};
}

QCoro::Task<bool> GoalController::createGoal(CreateGoalRequest request) {
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    beginOperation();
    try {
        auto creating = repository->createGoal(std::move(request));
        Goal created = co_await std::move(creating);
        if (!self) {
            // The repository has already created the goal, so the answer is true even though no
            // controller is left to show it.
            co_return true;
        }
        self->update([&created](GoalState& s) {
            // The name is copied first, because the next lines move `created` into the list.
            const QString name = created.name;
            QList<Goal> goals = s.goals;
            goals.append(std::move(created));
            goalControllerSucceeded(s, std::move(goals), "goals_create_success", name);
            s.failure.reset();
        });
        co_return true;
    } catch (...) {
        if (self) {
            self->failOperation(std::current_exception());
        }
    }
    co_return false;
}

// The message uses the name in the returned goal, so after a renaming it shows the new one. As in
// createGoal, the result tells whether the repository call succeeded, not whether the state was
// updated.
QCoro::Task<bool> GoalController::updateGoal(UpdateGoalRequest request) {
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    beginOperation();
    try {
        auto updating = repository->updateGoal(std::move(request));
        Goal updated = co_await std::move(updating);
        if (!self) {
            co_return true;
        }
        self->update([&updated](GoalState& s) {
            goalControllerSucceeded(s, goalControllerReplaced(s.goals, updated), "goals_update_success", updated.name);
            s.failure.reset();
        });
        co_return true;
    } catch (...) {
        if (self) {
            self->failOperation(std::current_exception());
        }
    }
    co_return false;
}

QCoro::Task<> GoalController::completeGoal(QString goalId) {
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    beginOperation();
    // Looked up before the wait, while the goal is known to the list as the user saw it.
    const QString name = goalName(goalId);
    try {
        auto completing = repository->completeGoal(goalId);
        Goal completed = co_await std::move(completing);
        if (!self) {
            co_return;
        }
        self->update([&completed, &name](GoalState& s) {
            goalControllerSucceeded(s, goalControllerReplaced(s.goals, completed), "goals_complete_success", name);
        });
    } catch (...) {
        if (self) {
            self->failOperation(std::current_exception());
        }
    }
}

QCoro::Task<> GoalController::permanentlyDeleteGoal(QString goalId) {
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    beginOperation();
    // The name has to be read now: once the goal is removed from the list, goalName would find
    // nothing for the message.
    const QString name = goalName(goalId);
    try {
        auto deleting = repository->permanentlyDeleteGoal(goalId);
        co_await std::move(deleting);
        if (!self) {
            co_return;
        }
        self->update([&goalId, &name](GoalState& s) {
            QList<Goal> goals = s.goals;
            goals.removeIf([&goalId](const Goal& goal) { return goal.id == goalId; });
            goalControllerSucceeded(s, std::move(goals), "goals_permanent_delete_success", name);
            s.failure.reset();
        });
    } catch (...) {
        if (self) {
            self->failOperation(std::current_exception());
        }
    }
}

// The goal is not taken out of the list; its `deleted` flag changes, and filterGoals then shows it
// under the deleted filter alone.
QCoro::Task<> GoalController::deleteGoal(QString goalId) { return changeDeletedFlag(std::move(goalId), true); }

QCoro::Task<> GoalController::restoreGoal(QString goalId) { return changeDeletedFlag(std::move(goalId), false); }

// After a delete or restore the repository has dropped its cache, so the list
// on screen is the only copy left: it stays, with the change laid over it,
// until the complete download arrives. A failed download is reported.
QCoro::Task<> GoalController::changeDeletedFlag(QString goalId, bool deleted) {
    const auto self = guardOf(this);
    const std::shared_ptr<GoalRepository> repository = repository_;
    beginOperation();
    const QString name = goalName(goalId);
    // The write has its own try block, apart from the reload's. A failure here ends the operation
    // with the list untouched, while a failure of the later download must not make a completed
    // write look failed.
    try {
        auto changing = deleted ? repository->deleteGoal(goalId) : repository->restoreGoal(goalId);
        co_await std::move(changing);
    } catch (...) {
        if (self) {
            self->failOperation(std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Copied after the write has finished, so it includes changes other operations published
    // during that wait.
    QList<Goal> shown = self->state().goals;
    for (Goal& goal : shown) {
        if (goal.id == goalId) {
            goal.deleted = deleted;
        }
    }
    std::optional<Failure> reloadFailure;
    QList<Goal> goals;
    try {
        auto downloading = repository->getAllGoals();
        goals = co_await std::move(downloading);
    } catch (...) {
        // The reload's failure as a load reports it: a message key the page words.
        const Failure loadFailure = goalLoadFailure(std::current_exception());
        const auto* server = loadFailure.as<ServerFailure>();
        // The pointer is null for a failure of another kind, which then keeps its message but gets
        // no code. A plain std::exception, for example, ends up as "goalRefreshFailed" without a
        // code.
        reloadFailure = ServerFailure{loadFailure.message(), server ? server->code : std::nullopt};
        goals = std::move(shown);
    }
    if (!self) {
        co_return;
    }
    self->update([&goals, &reloadFailure, &name, deleted](GoalState& s) {
        goalControllerSucceeded(s, std::move(goals), deleted ? "goals_delete_success" : "goals_restore_success", name);
        // Set after goalControllerSucceeded, so a failed reload leaves the success code and the
        // failure in the state together; after a good reload this clears the failure.
        s.failure = reloadFailure;
    });
}

void GoalController::beginOperation() {
    update([](GoalState& s) {
        s.isLoading = true;
        s.failure.reset();
    });
}

// The goals stay as they are and `writeCount` is not raised, since nothing was written that a
// running load would have to take in.
void GoalController::failOperation(const std::exception_ptr& error) {
    const Failure failure = goalOperationFailure(error);
    update([&failure](GoalState& s) {
        s.isLoading = false;
        s.failure = failure;
    });
}

void GoalController::clearSuccessMessage() {
    update([](GoalState& s) {
        s.successMessageCode.clear();
        s.successMessageParams.clear();
    });
}

void GoalController::clearError() {
    update([](GoalState& s) { s.failure.reset(); });
}

}  // namespace verdane
