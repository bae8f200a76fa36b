#pragma once
// The action controller in the app's container against the local test
// service, signed in as u1 on manual time: the history gate waits on the
// fixture's timers and the controller's clock reads `now`.
#include "core/database/database_provider.h"
#include "core/storage/storage_providers.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {

inline const QDateTime verdaneTestNow = appTestNow;

class VerdaneControllerTest : public SignedInAppTest {
protected:
    // A new process over the same files, signed in as u1. The controller is
    // not built yet: the first controller() builds it and starts its load.
    void openContainer(std::vector<ProviderOverride> extra = {}) {
        openApp({.signIn = QStringLiteral("u1"), .manualTime = true, .overrides = std::move(extra)});
    }

    // The home records' online repositories without the offline queue the app
    // lays around them: for cases about the service's own answers to a write or
    // a page, which the queue would take or answer from the cache.
    static std::vector<ProviderOverride> onlineRecordRepositories() {
        return {unwired(actionRepositoryWrapperProvider), unwired(commitmentRepositoryWrapperProvider)};
    }

    std::shared_ptr<ActionController> controller() { return container().read(verdaneControllerProvider); }
    const VerdaneState& state() { return controller()->state(); }

    // Lets the history gate open (its start-up delay passes).
    void openGate() { timers().advance(HistoryReadGate::startupDelay); }
    // Opens the gate and waits until the background synchronisation has ended.
    void settle() {
        const auto c = controller();
        ASSERT_TRUE(spinUntil(
            [&] {
                openGate();
                return !c->state().isSyncingInBackground && !c->state().isLoadingActions;
            },
            15000));
    }

    // The wire form of one action, filed `minutesAgo` before the test's now.
    static Json wireAction(const QString& id, int minutesAgo, Json extra = Json::object()) {
        const qint64 at = verdaneTestNow.addSecs(-60LL * minutesAgo).toMSecsSinceEpoch();
        Json action = {{"actionId", json::toStd(id)}, {"userId", "u1"},          {"title", json::toStd(id)},
                       {"description", nullptr},      {"timestamp", at},         {"createdAt", at},
                       {"type", "POSITIVE"},          {"seedIds", Json::array()}};
        action.update(extra);
        return action;
    }
    static Json wireCommitment(const QString& id, std::optional<QString> actionId, int deadlineMinutesFromNow,
                               const char* status = "PENDING") {
        const qint64 created = verdaneTestNow.addSecs(-3600).toMSecsSinceEpoch();
        return Json{{"commitmentId", json::toStd(id)},
                    {"actionId", actionId ? Json(json::toStd(*actionId)) : Json()},
                    {"userId", "u1"},
                    {"content", json::toStd(id)},
                    {"timestamp", created},
                    {"createdAt", created},
                    {"deadline", verdaneTestNow.addSecs(60LL * deadlineMinutesFromNow).toMSecsSinceEpoch()},
                    {"timeFrame", 60},
                    {"status", status}};
    }
    // `count` actions a0 (newest) ... a<count-1>, one minute apart.
    void seedActions(int count, const QString& prefix = QStringLiteral("a")) {
        Json mine = Json::object();
        for (int i = 0; i < count; ++i) {
            const QString id = prefix + QString::number(i);
            mine[json::toStd(id)] = wireAction(id, i + 1);
        }
        service().setState(QStringLiteral("actions"), Json{{"u1", mine}});
    }
    void seedCommitments(const QList<Json>& commitments) {
        Json mine = Json::object();
        for (const Json& commitment : commitments) {
            mine[commitment.at("commitmentId").get<std::string>()] = commitment;
        }
        service().setState(QStringLiteral("commitments"), Json{{"u1", mine}});
    }

    static QStringList idsOf(const QList<domain::ActionEntity>& actions) {
        QStringList ids;
        for (const auto& action : actions) {
            ids << action.id;
        }
        return ids;
    }
    static QStringList idsOf(const QList<domain::CommitmentEntity>& commitments) {
        QStringList ids;
        for (const auto& commitment : commitments) {
            ids << commitment.id;
        }
        return ids;
    }
    static QString failureText(const VerdaneState& s) { return s.failure ? s.failure->message() : QString(); }
};

}  // namespace verdane::test
