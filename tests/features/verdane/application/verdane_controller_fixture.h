#pragma once
// The action controller in a real container against the local test service:
// VERDANE_HOME in a temporary folder (its database and preferences), the API
// pointed at the service, user u1 signed in, the history gate on a clock the
// test moves and the controller's clock set by the test.
#include "core/database/database_provider.h"
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/application/verdane_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "tests/features/verdane/application/manual_gate_timer.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QTemporaryDir>

namespace verdane::test {

inline const QDateTime verdaneTestNow = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);

class VerdaneControllerTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", home_->path().toUtf8());
        qputenv("VERDANE_API_ORIGIN", service().baseUrl().toUtf8());
        qputenv("VERDANE_MEDIA_ORIGIN", service().baseUrl().toUtf8());
        service().setState(QStringLiteral("auth"), Json{{"users", Json::array({Json{{"userId", "u1"},
                                                                                    {"phoneNumber", "13800000001"},
                                                                                    {"password", "secret1"},
                                                                                    {"username", "Ann"}}})}});
    }
    void TearDown() override {
        closeContainer();
        qunsetenv("VERDANE_API_ORIGIN");
        qunsetenv("VERDANE_MEDIA_ORIGIN");
        qunsetenv("VERDANE_HOME");
    }

    // A new process over the same files, signed in as u1. The controller is
    // not built yet: the first controller() builds it and starts its load.
    void openContainer(std::vector<ProviderOverride> extra = {}) {
        closeContainer();
        gateClock = std::make_shared<ManualClock>();
        prefs_ = await(PreferencesStore::open());
        std::vector<ProviderOverride> overrides{
            sharedPreferencesProvider.overrideWithValue(prefs_),
            historyReadGateProvider.overrideWith([clock = gateClock](Ref& ref) {
                ref.watch(verdaneUserIdProvider);
                auto gate = std::make_shared<HistoryReadGate>(std::make_unique<ManualGateTimer>(clock));
                ref.onDispose([gate] { gate->dispose(); });
                return gate;
            }),
            verdaneClockProvider.overrideWithValue(std::make_shared<ActionController::Clock>([this] { return now; })),
        };
        for (auto& item : extra) {
            overrides.push_back(std::move(item));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        auth = container->read(authControllerProvider);
        await(auth->restored());
        if (!auth->state().isLoggedIn) {
            await(auth->loginWithPassword(QStringLiteral("13800000001"), QStringLiteral("secret1")));
        }
        ASSERT_TRUE(auth->state().isLoggedIn);
    }
    void closeContainer() {
        if (container) {
            container->dispose();
        }
        container.reset();
    }

    std::shared_ptr<ActionController> controller() { return container->read(verdaneControllerProvider); }
    const VerdaneState& state() { return controller()->state(); }

    // Lets the history gate open (its start-up delay passes) and the woken reads run.
    void openGate() {
        gateClock->advanceTo(gateClock->now + HistoryReadGate::startupDelay);
        spinUntil([] { return false; }, 30);
    }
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

    QDateTime now = verdaneTestNow;
    std::shared_ptr<ManualClock> gateClock;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AuthController> auth;

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::shared_ptr<PreferencesStore> prefs_;
};

}  // namespace verdane::test
